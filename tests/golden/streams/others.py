"""OSC, Atem, VTR, Tracker, Tango, Space and Wheels pages.

Every frame below is built from the wire layout of its protocol by the small helpers in
this file (OSC strings padded to 4 bytes, big-endian numbers with struct, the 9-pin
checksum as the byte sum); nothing comes from Ondrel's own encoders. The "Osc Out" page
has no case: it ignores whatever it receives.
"""
import struct

from make_captures import case


# --- OSC ---------------------------------------------------------------------------

def osc_string(text) -> bytes:
    """Characters, one terminating zero, then zeros up to a multiple of 4 (1 to 4 zeros)."""
    data = text.encode("latin-1") if isinstance(text, str) else bytes(text)
    return data + b"\0" * (4 - len(data) % 4)


def osc_int(value: int) -> bytes:
    return struct.pack(">i", value)


def osc_float(value: float) -> bytes:
    return struct.pack(">f", value)


def osc_double(value: float) -> bytes:
    return struct.pack(">d", value)


def osc_message(address, tags: str, *arguments: bytes) -> bytes:
    return osc_string(address) + osc_string("," + tags) + b"".join(arguments)


def osc_bundle(elements, time_tag=1) -> bytes:
    """The marker "#bundle" and its zero, a 64-bit time tag, then size-prefixed elements."""
    body = b"#bundle\0" + struct.pack(">Q", time_tag)
    for element in elements:
        body += struct.pack(">i", len(element)) + element
    return body


HOG_GO = "/hog/hardware/go"

OSC_CASES = [
    case("osc_udp_argument_types", "OSC", "udp", [
        osc_message(HOG_GO, "T"),                                   # Bool True, 24 bytes
        osc_message(HOG_GO, "F"),
        osc_message("/mokra/command/stop", "i", osc_int(-5)),
        osc_message(HOG_GO, "f", osc_float(3.1415)),                # 40 49 0E 56
        osc_message("/d", "d", osc_double(3.1415)),                 # 40 09 21 CA C0 83 12 6F
        osc_message("/mokra/control/carts", "s", osc_string("Hello World")),  # 12-byte string
        osc_message("/four", "s", osc_string("Lock")),              # 4 characters take 8 bytes
        osc_message("/cam/xyz", "fff", osc_float(1), osc_float(2), osc_float(3)),
        osc_message("/if", "if", osc_int(7), osc_float(0.5)),       # the last tag wins: Float
        osc_message("/fi", "fi", osc_float(0.5), osc_int(7)),       # Int 7
        osc_message("/a", ""),                                      # empty tags: Unknown, 7 spaces
        osc_message("/blob", "b", osc_int(3), b"abc\0"),            # 'b' and Unknown
        osc_message("/big", "d", osc_double(1e300)),                # value cut to 47 characters
        osc_message("/six", "ffffff", *[osc_float(v) for v in (1, 2, 3, 4.5, 5.5, 6.5)]),
        osc_message("/limits", "i", osc_int(-2147483648)),
        osc_message("/long/string", "s", osc_string("0123456789" * 6)),  # 60 characters, 47 shown
        osc_message("/neg/float", "f", osc_float(-0.00005)),
        osc_message("/\xe9t\xe9", "s", osc_string("caf\xe9\x01")),  # Latin-1 and a control byte
    ], about="one message per datagram: every tag the page reads, triads, last tag wins, cuts to 47"),
    case("osc_udp_malformed", "OSC", "udp", [
        osc_string("/no/comma") + b"\0\0\0\x01",                     # no ",": nothing changes
        osc_string("/tags/open") + b",iii",                          # tags without their zero: nothing
        b"/short",                                                   # shorter than 8, no zero
        b"#bundle",                                                  # 7 bytes: not a bundle, no ","
        b"/pad\0,i\0\0" + osc_int(11),                               # address padded short: read at 8, gives 0
        b"/pad\0\0\0\0\0\0\0\0,i\0\0" + osc_int(12),                  # extra zeros before ",": skipped
        b"/ab\0XY,f\0" + osc_float(2.5)[:3],                         # junk before ","; float cut short
        b"/a\0\0,i\0" + osc_int(13),                                 # tags not padded: int read past end
        osc_message("/x", "x"),                                      # unknown tag
        osc_message("/xi", "xi", osc_int(14)),                       # x takes no bytes, i reads 14
        osc_message("/h", "h", struct.pack(">q", 1)),                # 64-bit int is not read
        osc_message("/missing/int", "i"),                            # announced, not held
        osc_message("/missing/double", "d", osc_int(1)),             # half a double
        osc_message("/short/triad", "ffff", *[osc_float(v) for v in (1, 2, 3, 4)]),
        osc_string("/s") + osc_string(",s") + b"ABCDEFG",            # string without its zero
        osc_string("/s/last") + osc_string(",s") + b"ABC\0",         # zero is the last byte: fits
        osc_message("/after", "i", osc_int(15)),                     # the next good message
    ], about="no comma, open tags, short datagrams, bad padding, unknown tags, missing arguments, a string without its zero"),
    case("osc_udp_bundles", "OSC", "udp", [
        osc_message("/single/0", "i", osc_int(0)),
        osc_bundle([osc_message("/b/%d" % n, "i", osc_int(n)) for n in (1, 2, 3)]),   # rows 0..2
        osc_message("/after/bundle", "T"),                                          # row 3
        osc_bundle([], time_tag=0xFFFFFFFFFFFFFFFF),                                 # 16 bytes, no element
        osc_message("/after/empty", "F"),                                           # row 0
        osc_bundle([osc_message("/ok/1", "f", osc_float(1.25)),
                    osc_string("/no/comma") + b"\0\0\0\0",                          # skipped, no row
                    osc_message("/ok/2", "s", osc_string("two"))]),
        osc_bundle([osc_message("/outer", "i", osc_int(1)),
                    osc_bundle([osc_message("/inner", "d", osc_double(2.5))])]),    # nested: read as a message
        osc_bundle([osc_message("/m/%02d" % n, "i", osc_int(n)) for n in range(40)]),  # counter to 40
        osc_message("/row/40", "i", osc_int(40)),                                   # not shown, back to 0
        osc_message("/row/0", "i", osc_int(41)),
    ], about="bundles: rows from 0, empty bundle, element that does not parse, nested bundle, 40 elements"),
    case("osc_udp_bad_bundles", "OSC", "udp", [
        osc_bundle([osc_message("/ok", "i", osc_int(1))]) + struct.pack(">i", 200) + osc_message("/cut", "i", osc_int(2)),
        osc_bundle([osc_message("/ok", "i", osc_int(3))]) + struct.pack(">i", -8) + osc_message("/neg", "i", osc_int(4)),
        osc_bundle([osc_message("/ok", "i", osc_int(5))]) + b"\0\0",               # size field cut short
        osc_bundle([osc_message("/ok", "i", osc_int(6))]) + struct.pack(">i", 0),   # zero-size element
        b"#bundle\0" + b"\0\0\0",                                                   # time tag cut short
        b"#bundle\0" + struct.pack(">Q", 7) + struct.pack(">i", 8) + b"/z\0\0,i\0\0", # element as big as the rest
        osc_message("/after", "i", osc_int(9)),
    ], about="bundle elements that overrun, have negative or zero size, or a cut size field; a cut time tag"),
    case("osc_udp_rows_wrap", "OSC", "udp",
         [osc_message("/row/%02d" % n, "i", osc_int(n)) for n in range(32)],
         interval_ms=20, about="30th single message fills row 29, the 31st row 0 again"),
    case("osc_udp_max_size", "OSC", "udp", [
        osc_message("/" + "a" * 299, "s", osc_string("z" * 700)),                  # address cut to 259
        osc_message("/" + "b" * 1011, "i", osc_int(77)),                           # exactly 1024 bytes
        osc_message("/" + "c" * 1011, "T") + b"\0\0\0\0",                           # 1024 bytes, Bool
        osc_message("/small", "i", osc_int(1)),
    ], about="a 1016-byte message, and 1024-byte datagrams whose last argument may fall off the read"),
]


# --- Atem: the DC link bridge's answers over TCP ------------------------------------

ATEM_CASES = [
    case("atem_tcp_responses", "Atem", "tcp", [
        b"OK\n",                                                   # 3 characters, all shown
        b"ACK:bmd-atem/1/ProgramInputVideoSource/1/=3\n",          # first 20 shown
        b"12345678901234567890",                                   # exactly 20
        b"123456789012345678901",                                  # 21: the first 20
        b"ERR\0hidden after zero",                                 # up to the zero byte
        b"\0starts with zero",                                     # empty text
        b"caf\xe9 \x01\x7f\xff",                                   # Latin-1 and control bytes
        [b"first of round", b"second of round"],                   # the last chunk stands
        bytes(range(0x21, 0x21 + 90)),                             # a full 90-byte read
        b"DC:bmd-atem/1/TransitionPosition/1/=9999\r\n",
    ], about="bridge answers: first 20 characters up to a zero byte, Latin-1, a round of two, a full read"),
    case("atem_tcp_commands", "Atem", "tcp", [
        b"DC:bmd-atem/1/ProgramInputVideoSource/1/=3\n",
        b"DC:bmd-atem/1/PreviewInputVideoSource/1/=3010\n",
    ], args=["--do", "click 1277", "--do", "click 1259", "--do", "click 1267", "--do", "slide 1279 9999",
             "--do", "slide 1279 0", "--do", "click 1261"],
       about="Input 3, Go Live, a button without action, the slider at both ends, Go Still; then the answers"),
]


# --- VTR: a controller's Sony 9-pin commands on serial -------------------------------

def nine_pin(cmd1_group: int, cmd2: int, data: bytes = b"", checksum=None) -> bytes:
    """CMD1 (group in the high nibble, data count in the low), CMD2, data, byte-sum checksum."""
    body = bytes([(cmd1_group << 4) | len(data), cmd2]) + bytes(data)
    if checksum is None:
        checksum = sum(body) % 256
    return body + bytes([checksum])


def bcd(value: int) -> int:
    return value + 6 * (value // 10)


def timecode(hours, minutes, seconds, frames) -> bytes:
    return bytes([bcd(frames), bcd(seconds), bcd(minutes), bcd(hours)])


DEVICE_TYPE = nine_pin(0, 0x11)                 # 00 11 11
PLAY = nine_pin(2, 0x01)                        # 20 01 21
STOP = nine_pin(2, 0x00)                        # 20 00 20
FFWD = nine_pin(2, 0x10)
FREV = nine_pin(2, 0x20)
TIME_SENSE = nine_pin(6, 0x0C, b"\x00")         # 61 0C 00 6D
STATUS_SENSE = nine_pin(6, 0x20, b"\x05")       # 61 20 05 86


LONGEST = nine_pin(0, 0x00, bytes(15))          # 0F 00, 15 zero bytes, 0F: unknown


def cue(hours, minutes, seconds, frames) -> bytes:
    return nine_pin(2, 0x31, timecode(hours, minutes, seconds, frames))


VTR_CASES = [
    case("vtr_serial_session", "VTR", "serial", [
        (0, DEVICE_TYPE),                        # 12 11 20 25 68
        (100, TIME_SENSE),                       # stopped at 0: 74 04 00 00 00 00 78
        (200, STATUS_SENSE),                     # NAK 01
        (300, cue(0, 1, 10, 0)),                 # 24 31 00 10 01 00 66: 1750 frames
        (400, TIME_SENSE),                       # 00:01:10:00
        (1000, PLAY),                            # moving at speed 1
        (3000, TIME_SENSE),                      # 2 s: +60 frames, 00:01:12:10
        (4000, STOP),                            # 1 s more: +30, then stopped
        (7000, TIME_SENSE),                      # no advance while stopped: 00:01:13:15
        (7100, nine_pin(2, 0x01, checksum=0x22)),  # bad checksum: NAK 40, computed 21
        (7200, TIME_SENSE),                      # transport unchanged
        (7300, nine_pin(2, 0x70)),               # unknown 20 70 90: NAK 01, "What - 2070"
        (7400, b"\x00"),                         # a stray byte: a 3-byte frame begins
        (7500, DEVICE_TYPE),                     # 00 00 11 checks as 11, not 00: NAK 40
        (7600, TIME_SENSE),                      # 11 61 0C 00: a bad 4-byte frame
        (7700, DEVICE_TYPE),                     # 6D: a 16-byte frame is waited for
        (7800, DEVICE_TYPE),
        (7900, DEVICE_TYPE),
        (8000, DEVICE_TYPE),
        (8100, DEVICE_TYPE),                     # 16 bytes: a bad frame, and in step again
        (8200, DEVICE_TYPE),
    ], about="device type, time sense stopped and playing, status sense, cue, stop, bad checksum, unknown, a stray byte"),
    case("vtr_serial_framing", "VTR", "serial", [
        (0, PLAY[:1]),                           # 20 ...
        (100, PLAY[1:]),                         # ... 01 21: answered once, here
        (200, cue(0, 0, 0, 1)[:3]),              # cue cut after its first data byte
        (300, cue(0, 0, 0, 1)[3:5]),
        (400, cue(0, 0, 0, 1)[5:]),              # whole now: ACK
        (500, STOP + TIME_SENSE),                # two frames in one read: the stop now
        (600, DEVICE_TYPE),                      # the time sense waiting is answered now
        (700, DEVICE_TYPE),
        (800, nine_pin(6, 0x10) + nine_pin(6, 0x11)),   # fixed replies 74 10 ... and 74 11 ...
        (900, nine_pin(2, 0x00)),
        (1000, nine_pin(2, 0x00)),
    ], about="frames split at every byte boundary kind, two frames in one read answered one per read"),
    case("vtr_serial_commands", "VTR", "serial", [
        (0, nine_pin(2, 0x02)),                  # Record
        (100, nine_pin(2, 0x30)),                # Preroll
        (200, nine_pin(2, 0x40)),                # Preview
        (300, nine_pin(2, 0x41)),                # Review
        (400, nine_pin(2, 0x42)),                # Auto Edit
        (500, nine_pin(2, 0x60)),                # EE Off
        (600, nine_pin(2, 0x61)),                # EE On
        (700, nine_pin(2, 0x64)),                # Edit Off
        (800, nine_pin(2, 0x65)),                # Edit On
        (900, nine_pin(4, 0x40)),                # A Mode Off
        (1000, nine_pin(4, 0x41)),               # A Mode On
        (1100, nine_pin(4, 0x30, b"\x2a")),      # Edit Preset 2a
        (1200, nine_pin(4, 0x14, timecode(1, 2, 3, 4))),   # Set In point
        (1300, nine_pin(4, 0x15, timecode(23, 59, 59, 24))),  # Set Out point
        (1400, nine_pin(4, 0x31, timecode(0, 0, 5, 0))),   # Set Preroll
        (1500, nine_pin(6, 0x10)),               # 74 10 01 02 03 04 8E
        (1600, nine_pin(6, 0x11)),               # 74 11 09 0A 0B 0C AF
        (1700, cue(23, 59, 59, 24)),
        (1800, TIME_SENSE),                      # 74 04 24 59 59 23 ..
        (1900, cue(99, 59, 59, 24)),             # the largest timecode
        (2000, TIME_SENSE),
        (2100, bytes([0x24, 0x31, 0x0F, 0xA0, 0x00, 0x00]) + bytes([(0x24 + 0x31 + 0x0F + 0xA0) % 256])),  # nibbles past 9
        (2200, TIME_SENSE),
        (2300, nine_pin(6, 0x0C, b"\x01")),     # time sense with another data byte: the same reply
        (2400, nine_pin(1, 0x00)),               # unknown group 1
        (2500, nine_pin(0xF, 0xFF, bytes(15))),  # the longest frame: 18 bytes, unknown
    ], about="every acknowledged command and its status text, fixed replies, largest timecode, odd BCD, longest frame"),
    case("vtr_serial_transport", "VTR", "serial", [
        (0, cue(0, 0, 10, 0)),                   # 250 frames
        (1000, FFWD),                            # speed 5
        (2000, TIME_SENSE),                      # +150
        (3000, FREV),                            # +150 more at 5, then speed -5
        (4000, TIME_SENSE),                      # -150
        (5000, nine_pin(2, 0x12, b"\x02")),      # shuttle forward 02
        (7000, TIME_SENSE),                      # +2 * 60
        (8000, nine_pin(2, 0x22, b"\x10")),      # shuttle reverse 10: speed -16
        (9000, TIME_SENSE),                      # -480 frames: below 0
        (10000, STOP),
        (10500, TIME_SENSE),
        (11000, cue(0, 0, 1, 0)),
        (11100, PLAY),
        (12600, TIME_SENSE),                     # 1.5 s at speed 1
        (12601, TIME_SENSE),                     # 1 ms later
    ], about="fast forward, rewind, shuttles, a counter run below zero, a gap of 1.5 s at play"),
    case("vtr_serial_button_reverse", "VTR", "serial", [
        (0, cue(0, 1, 0, 0)),                    # 1500 frames
        (1000, TIME_SENSE),                      # ">>" runs at -5: 1350, 00:00:54:00
    ], args=["--do", "click 1042"], about="the >> button moves the counter backwards at speed 5"),
    case("vtr_serial_button_forward", "VTR", "serial", [
        (0, cue(0, 1, 0, 0)),
        (1000, TIME_SENSE),                      # "<<" runs at +5: 1650, 00:01:06:00
    ], args=["--do", "click 1041"], about="the << button moves the counter forwards at speed 5"),
    case("vtr_serial_overflow", "VTR", "serial", [
        (0, DEVICE_TYPE * 30),                   # 90 bytes of whole frames
        (100, STOP * 24 + LONGEST[:17]),         # and 17 bytes of an 18-byte frame wait
        (200, LONGEST[17:] + DEVICE_TYPE * 29 + DEVICE_TYPE[:2]),  # 83 of 90 fit: 7 dropped
        (300, DEVICE_TYPE),                      # after the 00 left over: a bad frame
    ], about="90-byte reads of whole frames, then more than 100 bytes pending"),
]


# --- Tracker: text records ------------------------------------------------------------

REALSENSE = b"TRK 1.2 Realsense Quat Metres -Z-XY PTR 0 100 12.5 0 7 1 2 3 1 0 0 0"

TRACKER_UDP = [
    REALSENSE,
    b"TRK 1.2 Vive Quat Metres -Z-XY PTR 0 101 12.54 0 7 1 2 3 1 0 0 0",
    b"TRK 1.05 Vive Quat Metres XYZ PTR 0 102 12.58 0 7 9 9 9 1 0 0 0",       # below 1.1: ignored
    b"TRK 1.1 Vive Carts Metres XYZ PTR -1 103 12.62 7 1 2 3 4 6 3 0",        # Mode 4294967295
    b"TRK 1.2 Vive Carts CM XYZ PRT 0 104 12.66 0 7 100 0 0 200 0 0 15",      # centimetres, roll 15
    b"TRK 1.2 Vive Eulers MM XYZ PTR 0 105 12.70 0 6 1000 0 0 30 10 0",       # pan 30 tilt 10
    b"TRK 1.2 Vive Euler3Node Inches -ZXY PTR 0 106 12.74 0 6 10 20 30 -45 5 2",
    b"TRK 1.2 Vive 3Node Feet XYZ PTR 0 107 12.78 0 9 1 1 1 2 3 4 0 0 5",      # up point: values 10..12 or 7..9
    b"TRK 1.2 Vive Quat Metres XYZ PTR 0 108 12.82 0 7 0 5 5 1 0 0 0",        # reset record
    b"TRK 1.2 Vive Quat Metres XYZ PTR 0 109 12.86 0 7 1 1 1 0.7071068 0 0 0.7071068",
    b"TRK 1.2 Vive Banana Metres XYZ PTR 0 110 12.90 0 6 0 0 0 1 1 1",        # decodes as Carts
    b"TRK 1.2 Vive quat METRES xyz ptr 0 111 12.94 0 12 1 2 3 1 0 0 0 8 9 10 11 12",  # count 12 read as 9
    b"TRK\t1.2,Vive;Quat:Metres=XYZ!PTR?0\"112 12.98 0 7 4 5 6 1 0 0 0",    # every delimiter
    b"TRK 1.2 Vive Quat Metres XYZ PTR 0 113 13.02 0 7 1 2 3",               # values missing: not used
    b"   ,, ;",                                                              # only delimiters
    b"TRK",                                                                  # only a tag
    b"TRK 1.2 Vive Carts Metres XYZ PTR 0 114 13.10 0 6 0 0 0 -1 0.01 0",    # a target behind: flip
]

TRACKER_EXTRA = [
    b"TRK 1.2 Vive Quat Metres XYZ PTR 9 200 1.0 6 3 0.5 0.25 0.75 1 0 7 1 0 0 1 0 0 0",   # buttons
    b"TRK 1.2 Vive Quat Metres XYZ PTR 9 201 1.1 2 4 0.8 7 2 0 0 1 0 0 0",                 # mode, proportional
    b"TRK 1.2 Vive Quat Metres XYZ PTR 9 202 1.2 0 7 3 0 0 1 0 0 0",                       # Mode unchanged
    b"TRK 1.2 Vive Quat Metres XYZ PTR 9 203 1.3 14 5 0.1 0.2 0.3 1 1 1 1 -2 -3 4 5 6 7 7 1 0 0 1 0 0 0",  # 10 extras, 8 kept
    b"TRK 1.2 Vive Quat Metres XYZ PTR 9 204 1.4 6 5 0.1 0.2 0.3 1 0",                     # button 1 stays 1
    b"TRK 1.2 Vive Quat Metres XYZ PTR 9 205 1.5 -1 1 2 3 4 5 6 7 8 9 10",                 # negative count; extra 2 and 3
    b"TRK 1.2 Vive Quat Metres XYZ PTR 9 206 1.6 9 1 1",                                   # extras run out
    b"TRK 1.2 Vive Quat Metres XYZ PTR 9 207 1.7 70000 1",                                 # count past 16 bits
    b"TRK 1.1 Vive Quat Metres XYZ PTR 4 208 1.8 7 1 0 0 1 0 0 0",                         # no extra section
]


def reads(data: bytes, start: int, stop: int, most: int = 90):
    """data[start:stop] as the reads of a stream link, at most `most` bytes each."""
    return [data[at:min(at + most, stop)] for at in range(start, stop, most)]


def split_at(data: bytes, *cuts):
    pieces, last = [], 0
    for cut in cuts:
        pieces.append(data[last:cut])
        last = cut
    pieces.append(data[last:])
    return pieces


TRACKER_LINE = REALSENSE + b"\n"
TRACKER_LONG = b"TRK 1.2 Vive Quat Metres XYZ PTR 0 300 2.0 0 7 " + b" " * 1100 + b"1 2 3 1 0 0 0\n"

TRACKER_CASES = [
    case("tracker_udp_records", "Tracker", "udp", TRACKER_UDP,
         about="one record per datagram: sources, every data type and unit, ignored version, reset, missing values, delimiters"),
    case("tracker_udp_extra_inputs", "Tracker", "udp", TRACKER_EXTRA,
         about="extra-input section: buttons, partial sections, eight and more extras, negative and huge counts"),
    case("tracker_udp_flip", "Tracker", "udp", [
        b"TRK 1.2 Vive Carts Metres XYZ PTR 0 1 0.0 0 7 0 0 0 -1 0.01 0 0",   # pan 3.13 from 0: flipped
        b"TRK 1.2 Vive Carts Metres XYZ PTR 0 2 0.1 0 7 0 0 0 1 1 0 0",       # back to 45 degrees
        b"TRK 1.2 Vive Carts Metres XYZ PTR 0 3 0.2 0 7 0 0 0 0 0 1 0",       # straight up
    ], about="a line of sight more than 90 degrees from the last pan is turned over the top"),
    case("tracker_serial_lines", "Tracker", "serial", [
        b"garbage before the first line\n",
        split_at(TRACKER_LINE, 1, 8, 40),                            # cut in the tag, version, values
        TRACKER_LINE[:-1],                                           # the line feed comes later
        b"\n",
        b"T 1.2 V Quat M X P 0 101 1 0 7 4 5 6 1 0 0 0\n"
        b"T 1.2 V Eu M X P 0 102 1.1 0 6 4 5 6 90 0 0\n",   # two lines in one read; keyword prefixes
        b"TRK 1.2 Vive Quat Metres XYZ PTR 0 103 1.2 0 7 7 8 9 1 0 0 0\r\n",  # carriage return kept
        b"\n\n",                                                     # empty lines
        b"TRK 1.2 Vive Quat Metres XYZ PTR 0 104 1.3 0 7 1 1 1 1 0 0 0",      # no line feed yet
        b"\nTRK 1.2 Vive Carts Metres XYZ PTR 0 105 1.4 0 7 0 0 0 3 3 0 0\n",
        reads(TRACKER_LONG, 0, 540),                                 # a line longer than the buffer
        reads(TRACKER_LONG, 540, 1080),
        reads(TRACKER_LONG, 1080, len(TRACKER_LONG)),
        TRACKER_LINE,                                                # the next line reads again
    ], about="line-ended records cut at awkward places, garbage, two lines in one read, CR LF, an overlong line"),
    case("tracker_tcp_lines", "Tracker", "tcp", [
        split_at(TRACKER_LINE, 35),
        b"TRK 1.2 Vive Eulers Metres XYZ PTR 0 5 0.2 0 6 0 0 0 -30 -10 5\nTRK 1.0 Vive",
        b" Quat Metres XYZ PTR 0 6 0.3 0 7 0 0 0 1 0 0 0\n",         # version 1.0: ignored
    ], about="line-ended records over TCP, a record split across reads, an ignored version"),
]


# --- Tango: comma-separated pose records ----------------------------------------------

TANGO_FIRST = b"0,1000000,0,0,0,1,1,2,3,5000000"

TANGO_CASES = [
    case("tango_udp_poses", "Tango", "udp", [
        TANGO_FIRST,                                                  # pan 0, tilt -90, frequency 0
        b"1,1033333,0,0,0,1,1,2,3,5033333",                           # 30.000 Hz
        b"2,1066666,0.7071068,0,0,0.7071068,1,2,3,5066666",
        b"3,1066666,0,0,0.3826834,0.9238795,-1.5,0.25,1e1,5100000",   # equal stamps: frequency 0
        b"4, 1100000, 0.1, 0.2, 0.3, 0.9273618, 0, 0, 0, 17",         # spaces before the numbers
        b"abc",                                                       # every field 0
        b"5,1200000,0.5",                                             # stops after qx
        b"6;1300000,0,0,0,1,1,1,1,1",                                 # a wrong separator ends the read
        b"7,2147483647,0,0,0,1,0,0,0,0",                              # largest time stamp
        b"8,-2147483648,0,0,0,1,0,0,0,0",                             # a wrap in 32 bits
    ], about="pose records: rate, orientation, partial and unreadable records, equal stamps, 32-bit wrap"),
    case("tango_udp_relative", "Tango", "udp", [
        TANGO_FIRST,
        b"1,1040000,0.7071068,0,0,0.7071068,5,6,7,0",
        b"2,1080000,0,0.7071068,0,0.7071068,5,6,7,0",
    ], args=["--do", "check 1155 1"], about="Relative checked: the position is left out"),
    case("tango_serial_lines", "Tango", "serial", [
        b"noise\n",
        split_at(TANGO_FIRST + b"\n", 2, 12),
        b"1,1040000,0,0,0,1,1,2,3,5040000\n2,1080000,0,0,0,1,1,2,3,5080000\n",
        b"3,1120000,0,0,0,1,1,2,3,5120000\r\n",
        b"4,1160000,0,0,0,1,1,2,",
        b"4,5160000\n",
    ], about="line-ended records over serial: cut reads, two in one read, CR LF, a record finished late"),
]


# --- Space: Spaceball packets ------------------------------------------------------------

SPACE_CASES = [
    case("space_serial_packets", "Space", "serial", [
        bytes([0x44, 1, 2, 3, 4, 5, 6, 7, 8]),      # '68 01 ...', L = 6, 06 07 08 stay
        bytes([0x4A, 0x01]),                        # queue 06 07 08 4A 01: 06 gives L 8
        bytes(range(0x10, 0x1A)),                   # ten more bytes
        b"\xf3",                                    # -13, L = 5
        b"\x80\x81\xfe\xff",                        # negative numbers
        b"\x00",
        b"\x00",
        b"\x0f" + bytes(16),                        # the longest packet, 17 bytes
        b"\x0e" * 3,
    ], about="packets of 2 to 17 bytes from their length nibble, one removed per read, signed bytes"),
    case("space_serial_full_queue", "Space", "serial", [
        bytes([0x0F]) + bytes(range(1, 16)),        # 16 bytes of a 17-byte packet wait
        b"\x10" + b"".join(bytes([0x01, k, k]) for k in range(29)) + b"\x01\x63",  # 106 would be queued
        b"\x00",                                    # shows what was kept of the last read
        b"\x00",
    ], about="a queue of 100 bytes: what does not fit is dropped"),
    case("space_serial_init", "Space", "serial", [
        b"\x42\x01\x02\x03",
    ], args=["--do", "click 1135"], about="Init writes its 17 bytes, then one packet"),
]


# --- Wheels: hand-wheel text records ------------------------------------------------------

WHEELS_CASES = [
    case("wheels_serial_records", "Wheels", "serial", [
        b"X5 1 2 3 4 5 6 7 8 9 X",                   # sequence 5, velocities -12 ... -84
        b"6 1.5 2 3 4 5 6 7 8 9 X",                  # elapsed 1, axis 1 -30
        b"6 9 9 9 9 9 9 9 9 9 X",                    # same sequence: ignored
        b"58 1 1 1 1 1 1 1 R",
        b"2 1 1 1 1 1 1 1 V",                        # 58 to 2: elapsed 4
        b"7 1 2 3 ",                                 # no marker: waits
        b"X",                                        # now decoded, axes 4 to 7 read 0
        b"8 0.5 0.25 \r\nX",                         # CR alone ends the list
        b"9 1.5 1.25\r\nX",                          # '1.25\r' reads as 1.25
        b"10 1 X11 2 X12",                           # two records: only sequence 11
        b" 4,5;6:7\"8!9|10\t11=12 X",                # every delimiter, nine values
        b"13 -100 100 0 0 0 0 0 X",                  # bars past 100
        b"13.9 1 1 1 1 1 1 1 X",                     # a sequence 13.9 reads as 13: repeat
    ], about="records between markers, repeats, sequence wrap, open records, CR, two records in one read"),
    case("wheels_serial_split", "Wheels", "serial", [
        b"garbage before the first marker ",
        b"X",
        b"10 1.",
        b"25 2.5",
        b" 3 4 5 6 7",
        b"X11",
        b" 2 2 2 2 2 2 2",
        [b"X1", b"2 3 3 3 3 3 3 3 X"],
        b"X",                                        # a record without a first token
        b"13 4 X",
    ], about="records cut inside numbers and at markers, garbage before the first marker, an empty record"),
    case("wheels_serial_edges", "Wheels", "serial", [
        b"X0 1 2 3 X",                                # elapsed 0 on the first record
        b"0 4 5 6 X",                                # same sequence: ignored
        b"1 2 3 4 X",
    ], about="first record with sequence 0 gives elapsed 0"),
    case("wheels_serial_overflow", "Wheels", "serial", [
        b"X" + b"1" * 89,
        b"2" * 90,
        b"3" * 90,                                   # past 256 characters with one marker
        b"X20 1 2 3 X",
        b"21 2 3 4 X",
    ], about="a buffer filled past 256 characters without a second marker"),
]


CASES = OSC_CASES + ATEM_CASES + VTR_CASES + TRACKER_CASES + TANGO_CASES + SPACE_CASES + WHEELS_CASES
