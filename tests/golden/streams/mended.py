"""Faults found against independent peers, kept mended: each case is a stream a real
peer sends that the pages once lost or misread. Frames come from the builders of the
other stream files (written from the protocol descriptions, not by Ondrel)."""
import struct

from make_captures import case
from rig import artnet_timecode, doggi_packet, doggi_payload, reader_record, tc_bcd
from others import REALSENSE

TWO_TO_32 = 1 << 32


def artnet(opcode: int, body: bytes) -> bytes:
    """Art-Net ID, opcode little-endian, protocol version 14 high byte first, then body."""
    return b"Art-Net\x00" + struct.pack("<H", opcode) + b"\x00\x0e" + body


ART_SYNC = artnet(0x5200, b"\x00\x00")   # 14 bytes: Aux1, Aux2
ART_POLL = artnet(0x2000, b"\x02\x10")   # 14 bytes: flags, diagnostics priority


def tango(index: int, stamp: int) -> bytes:
    return b"%d,%d,0,0,0,1,1,2,3,0" % (index, stamp)


CASES = [
    case("mended_doggi_short_packets", "Doggi", "udp", [
        doggi_packet(doggi_payload(focus=0x1234)),
        b"\xc0\x01\x7d\xe0\x02\xc1",             # 3 payload bytes after unstuffing
        b"\xc0\x05\x06\xc1",                     # 2 payload bytes
        doggi_packet(doggi_payload(focus=0x2345)),
        b"\xc0" + bytes(range(1, 24)) + b"\xc1",  # 23 bytes: one short of a record
    ], args=["--do", "check 1233 1"],
       about="payloads under 24 bytes: their size shows, they count as bad, one status line says so"),
    case("mended_tango_stamp_wrap", "Tango", "udp", [
        tango(k, (TWO_TO_32 - 100000 + k * 33333) % TWO_TO_32) for k in range(7)
    ], about="a 32-bit sender's stamp wraps: the rate and the running time stamp go on"),
    case("mended_tracker_line_ends", "Tracker", "serial", [
        REALSENSE + b"\r",                        # CR alone ends a record
        REALSENSE.replace(b" 0 100 ", b" 0 101 ") + b"\r",
        REALSENSE.replace(b" 0 100 ", b" 0 102 ") + b"\r",      # CR LF split across reads:
        b"\n" + REALSENSE.replace(b" 0 100 ", b" 0 103 ") + b"\r\n",  # the pair counts once
    ], about="records ended by CR, CR LF, and a CR LF cut between reads"),
    case("mended_tc_artnet_not_timecode", "TC", "udp", [
        artnet_timecode(1, 2, 3, 4, 1),
        ART_SYNC,
        ART_POLL,
        artnet_timecode(2, 2, 3, 4, 1),
        ART_SYNC,
        reader_record(tc_bcd(10, 20, 30, 12)),   # a real reader record still switches
        ART_POLL,
        artnet_timecode(3, 2, 3, 4, 1),
    ], about="ArtSync and ArtPoll beside time code never switch the source to the reader"),
]
