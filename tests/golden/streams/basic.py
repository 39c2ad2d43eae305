"""Ascii and Hexadecimal pages: any bytes, one list line per chunk."""
from make_captures import case, chunk

CASES = [
    case("ascii_udp_lines", "Ascii", "udp", [
        b"a", b"b", b"c",
        b"AB\x00CD",                       # a zero byte ends the line
        b"line one\nline two\r\n",         # a line feed inside a chunk does not start a line
        [b"first of round", b"second of round"],
        b"\x01\x1b[2J\x7f\x80\xe9\xff",    # control and high bytes, each its own character
        chunk(b"from another sender", ("127.0.0.1", 40001)),
    ], about="chunks as lines, zero byte, control and Latin-1 bytes, a round of two"),
    case("ascii_serial_cut", "Ascii", "serial", [
        b"Hello rig, this line was cut where the serial read fell and not at its line f",
        b"eed\nnext",
        bytes(range(32, 122)),             # a whole 90-byte read
    ], interval_ms=30, about="serial reads cut mid-line, a full 90-byte read"),
    case("hex_udp", "Hexadecimal", "udp", [
        bytes(range(0, 16)),
        bytes(range(0, 17)),               # one past a 16-byte line
        b"\xff",
        bytes(range(256)) * 4,             # a full 1024-byte datagram
    ], about="one hex line per chunk, a full-size datagram cut to 1023 bytes shown"),
]
