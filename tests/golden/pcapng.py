"""A small pcapng writer for the golden captures, kept apart from the program's own
capture code on purpose: a capture written here and read by Ondrel checks the reader
against the file format as published, not against Ondrel's own writer.

Layout written (little-endian, one section):
  Section Header Block
  Interface Description Block per link: link type 101 (raw IPv4) for UDP,
    147 (USER0) for serial, 148 (USER1) for TCP; if_name, if_description, if_tsresol 6
  Enhanced Packet Block per chunk: timestamp in microseconds, flags 1 inbound or
    2 outbound, comment "page=PAGEID round=N"
"""
import struct

LINKTYPES = {"udp": 101, "serial": 147, "tcp": 148}


def _pad4(data: bytes) -> bytes:
    return data + b"\0" * (-len(data) % 4)


def _option(code: int, value: bytes) -> bytes:
    return struct.pack("<HH", code, len(value)) + _pad4(value)


def _end_of_options() -> bytes:
    return struct.pack("<HH", 0, 0)


def _block(kind: int, body: bytes) -> bytes:
    length = 12 + len(body)
    return struct.pack("<II", kind, length) + body + struct.pack("<I", length)


def section_header(application: str = "golden capture writer") -> bytes:
    body = struct.pack("<IHHq", 0x1A2B3C4D, 1, 0, -1)
    body += _option(4, application.encode()) + _end_of_options()
    return _block(0x0A0D0D0A, body)


def interface(link: str, name: str, description: str) -> bytes:
    body = struct.pack("<HHI", LINKTYPES[link], 0, 0)
    body += _option(2, name.encode()) + _option(3, description.encode())
    body += _option(9, bytes([6])) + _end_of_options()
    return _block(1, body)


def _checksum16(data: bytes) -> int:
    data = _pad4(data) if len(data) % 2 else data
    total = sum(struct.unpack("!%dH" % (len(data) // 2), data))
    while total >> 16:
        total = (total & 0xFFFF) + (total >> 16)
    return ~total & 0xFFFF


def ipv4_udp(source: tuple, destination: tuple, payload: bytes) -> bytes:
    """An IPv4/UDP packet; source and destination are ("a.b.c.d", port)."""
    src = bytes(int(x) for x in source[0].split("."))
    dst = bytes(int(x) for x in destination[0].split("."))
    udp_length = 8 + len(payload)
    total = 20 + udp_length
    header = struct.pack("!BBHHHBBH4s4s", 0x45, 0, total, 0, 0x4000, 64, 17, 0, src, dst)
    header = header[:10] + struct.pack("!H", _checksum16(header)) + header[12:]
    udp = struct.pack("!HHHH", source[1], destination[1], udp_length, 0)
    return header + udp + payload


def enhanced_packet(interface_id: int, time_us: int, data: bytes, inbound: bool, comment: str) -> bytes:
    body = struct.pack("<IIIII", interface_id, time_us >> 32, time_us & 0xFFFFFFFF, len(data), len(data))
    body += _pad4(data)
    body += _option(2, struct.pack("<I", 1 if inbound else 2))
    body += _option(1, comment.encode()) + _end_of_options()
    return _block(6, body)
