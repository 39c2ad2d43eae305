"""Rig and camera data pages and the timecode page: TC, RT Output, HHB, Free D, Doggi, Misc.

Every frame here is built from the wire layouts by the small writers below (struct for the
byte orders and floats, the checksums written out by hand); nothing comes from Ondrel's
encoders. Serial reads are cut at awkward places on purpose: inside a sync word or header,
inside a field, right before a checksum, and with several records in one read.
"""
import struct

from make_captures import case

SERIAL_READ_MOST = 90


def cut(stream: bytes, sizes) -> list:
    """The stream as reads of the given sizes, the rest as a last read."""
    reads, at = [], 0
    for size in sizes:
        reads.append(stream[at:at + size])
        at += size
    if at < len(stream):
        reads.append(stream[at:])
    for read in reads:
        assert 0 < len(read) <= SERIAL_READ_MOST, len(read)
    return reads


def cut_even(stream: bytes, size: int) -> list:
    return [stream[at:at + size] for at in range(0, len(stream), size)]


def be24(value: int) -> bytes:
    """A signed 24-bit field, big-endian (two's complement in three bytes)."""
    assert -0x800000 <= value <= 0xFFFFFF
    return (value & 0xFFFFFF).to_bytes(3, "big")


# --- Timecode: Art-Net OpTimeCode and the time-code reader record ----------------------

def artnet_timecode(frames, seconds, minutes, hours, kind, version=14, opcode=0x9700,
                    ident=b"Art-Net\x00", tail=b""):
    """Art-Net ID, opcode little-endian, protocol version high byte first, filler and
    stream id, then frames, seconds, minutes, hours and the rate type."""
    return (ident + struct.pack("<H", opcode) + bytes([version >> 8, version & 0xFF, 0, 0])
            + bytes([frames, seconds, minutes, hours, kind]) + tail)


def bcd(value: int) -> int:
    return (value // 10) << 4 | (value % 10)


def reader_record(digits, before=b"", ignored=b"\x00\x11\x22\x33\x44", after=b""):
    """0xFF marker, five ignored bytes, then frames, seconds, minutes, hours as packed BCD
    (digits given as raw bytes so that malformed BCD can be written too)."""
    assert len(ignored) == 5 and len(digits) == 4
    return before + b"\xff" + ignored + bytes(digits) + after


def tc_bcd(hours, minutes, seconds, frames):
    return [bcd(frames), bcd(seconds), bcd(minutes), bcd(hours)]


TC_PORT = 6454

TC_CASES = [
    case("tc_udp_artnet", "TC", "udp", [
        artnet_timecode(5, 4, 3, 2, 1),                          # 02:03:04:05 EBU
        artnet_timecode(23, 59, 59, 23, 0),                      # Film
        artnet_timecode(29, 59, 59, 23, 2),                      # DF
        artnet_timecode(0, 0, 0, 0, 3),                          # all zero, SMPTE
        artnet_timecode(4, 3, 2, 1, 7),                          # type 7: Unknown
        artnet_timecode(255, 255, 255, 255, 255),                # every byte at its maximum
        artnet_timecode(9, 9, 9, 9, 1, version=13),              # too old: nothing changes
        artnet_timecode(13, 12, 11, 10, 1, version=0x0100),      # version 256: high byte counts
        artnet_timecode(8, 8, 8, 8, 0, opcode=0x9600),           # another opcode
        artnet_timecode(7, 7, 7, 7, 0, opcode=0x0097),           # opcode written big-endian
        artnet_timecode(6, 6, 6, 6, 0, ident=b"Art-Net\x20"),     # ID without its zero byte
        artnet_timecode(5, 5, 5, 5, 0, ident=b"ART-NET\x00"),     # ID in capitals
        artnet_timecode(12, 34, 56, 7, 3, tail=bytes(range(1, 12))),  # 30 bytes: tail ignored
        artnet_timecode(1, 2, 3, 4, 2, version=14),
        artnet_timecode(59, 58, 57, 22, 1, tail=bytes(1024 - 19)),  # a full-size datagram
    ], local_port=TC_PORT,
        about="Art-Net timecode: the four rate types, Unknown, maximum bytes, old version, "
              "wrong opcode and ID rejected, high version byte, longer packets up to 1024 bytes"),
    case("tc_udp_reader", "TC", "udp", [
        artnet_timecode(0, 0, 0, 1, 1),                          # Art-Net first: ArtNet checked
        reader_record([0x12, 0x34, 0x56, 0x07], after=b"\xaa\xbb"),   # 12 bytes: 07:56:34:12
        reader_record(tc_bcd(23, 59, 59, 29)),                   # 10 bytes, the shortest record
        b"\xff\x00\x00\x00\x00\x00\x01\x02\x03",                 # 9 bytes: nothing
        reader_record([0x7F, 0x00, 0x99, 0x7F]),                 # frames tens from bits 4-5 only
        reader_record([0xFF, 0xFF, 0xFF, 0xFF]),                 # every BCD nibble 15
        reader_record(tc_bcd(1, 2, 3, 4), before=b"\x00\x12\x34\x56", after=b"\x00"),  # marker at 4
        reader_record(tc_bcd(5, 6, 7, 8), ignored=b"\xff\xff\x00\xff\x00"),  # first 0xFF wins
        reader_record(tc_bcd(9, 8, 7, 6), before=bytes(8)),      # 18 bytes, marker at 8: the last place
        artnet_timecode(9, 9, 9, 9, 0, opcode=0x9600),           # wrong opcode: not even the radio
        artnet_timecode(3, 3, 3, 3, 2, version=13),              # old version: radio only
        bytes(9) + b"\xff" + bytes([0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88]),  # marker too late
        reader_record(tc_bcd(0, 0, 0, 0)) + reader_record(tc_bcd(1, 1, 1, 1)),  # 20 bytes: read as Art-Net
        reader_record(tc_bcd(10, 20, 30, 0)),
    ], local_port=TC_PORT,
        about="reader records: BCD digits, frames and hours of 0x7F, marker search range, "
              "9 and 18-byte chunks, source radio flipping, two records in 20 bytes read as Art-Net"),
    case("tc_udp_split", "TC", "udp", [
        artnet_timecode(1, 2, 3, 4, 1)[:8],                      # 8 bytes: nothing
        artnet_timecode(1, 2, 3, 4, 1)[8:],                      # 11 bytes: a reader record without marker
        artnet_timecode(1, 2, 3, 4, 1)[:12],
        artnet_timecode(1, 2, 3, 4, 1)[12:],                     # 7 bytes: nothing
        artnet_timecode(10, 20, 30, 4, 1)[:18],                  # one byte short: reader path
        artnet_timecode(11, 21, 31, 5, 0) + artnet_timecode(12, 22, 32, 6, 2),  # two in one: first shown
        reader_record(tc_bcd(12, 0, 0, 1))[:5],
        reader_record(tc_bcd(12, 0, 0, 1))[5:],
        [artnet_timecode(1, 1, 1, 1, 3), reader_record(tc_bcd(2, 2, 2, 2)),
         artnet_timecode(3, 3, 3, 3, 0)],                        # three datagrams in one round
        [reader_record(tc_bcd(4, 4, 4, 4)), artnet_timecode(5, 5, 5, 5, 1),
         reader_record(tc_bcd(6, 6, 6, 6))],
    ], local_port=TC_PORT,
        about="no reassembly across datagrams: split packets, two packets in one datagram, "
              "several datagrams in one round"),
]


# --- RT Output: sync word, N value words, XOR checksum ---------------------------------

def f32(value: float) -> int:
    """The bits of a single-precision float as a 32-bit word."""
    return struct.unpack("<I", struct.pack("<f", value))[0]


def rt_word7(frame_count: int, runstate: int = 0) -> int:
    """Value word 7: the signed frame count in its upper half, a run state byte below."""
    return (frame_count & 0xFFFF) << 16 | (runstate & 0xFF) << 8


def rt_frame(floats, word7=None, last=0, first=0x00, checksum=None, axes=9):
    """Sync word, then words 0 to N-2 (floats, except word 7 when given raw), word N-1 an
    integer, then the XOR of the N words, all little-endian."""
    assert len(floats) == axes - 1
    words = [f32(v) if isinstance(v, float) else v for v in floats]
    if word7 is not None:
        words[7] = word7
    words.append(last)
    xor = 0
    for word in words:
        xor ^= word
    if checksum is None:
        checksum = xor
    elif checksum == "bad":
        checksum = xor ^ 0x00010000
    return bytes([first, 0x00, 0x80, 0x7F]) + struct.pack("<%dI" % axes, *words) + struct.pack("<I", checksum)


SYNC = b"\x00\x00\x80\x7f"   # also the little-endian bytes of +infinity


def rt_values(step: int):
    """Eight words of a moving rig: XV YV ZV XT YT ZT Roll Focus (word 7 carries the count)."""
    return [0.5 * step, -0.25 * step, 10.0, 100.0 + step, -3.75, 0.0, 45.0 - step, 0.0]


RT_FRAMES = [
    rt_frame([0.0, 1.0, -2.5, 100.25, -0.125, 1.0e9, 0.00009, 0.0], rt_word7(1, 3), last=0x12),
    rt_frame([0.0, 1.5, -2.5, 100.5, 0.125, -1.0e9, 0.0002, 0.0], rt_word7(2, 3), last=0xFFFFFFFF),
    rt_frame([-0.0, 2.0, -9999999.0, 9999999.0, 12345.678, 0.001, -0.00009, 0.0], rt_word7(3), last=0,
             first=0x10),
    rt_frame([1.0, 2.5, 3.0, -4.0, 5.0, 6.0, 7.0, 0.0], rt_word7(-1), last=0x80000000),   # count -1: NaN word 7
    rt_frame([1.0, 2.5, 3.0, -4.0, 5.0, 6.0, 7.0, 0.0], rt_word7(0x7FFF), last=0x7FFFFFFF),
    rt_frame([f32(float("nan")), -1.0e-30, 3.0, float("-inf"), 5.0, 6.0, 7.0, 0.0], rt_word7(6), last=1),
]


def rt_serial_frames_reads():
    garbage = b"\x55\x01\x00\x80\x7f\x00\x00\x80"   # 0x01 is no sync byte; a sync cut short
    f = RT_FRAMES
    return [
        garbage + f[0][:2],                    # garbage, then inside the first sync word
        f[0][2:],                              # rest of frame 1: 44 bytes buffered, nothing shown
        f[1][:6],                              # next sync + 2 bytes: frame 1 decoded
        f[1][6:23],                            # cut inside value word 4
        f[1][23:40],                           # cut right before the checksum
        f[1][40:] + f[2][:3],                  # checksum, then 3 bytes of the next sync word
        f[2][3:],                              # frame 2 decoded; frame 3 waits for its follower
        f[3][:1],                              # one byte only: frame 3 still waits
        f[3][1:4],                             # sync word completed: frame 3 decoded
        f[3][4:] + f[4][:1],
        f[4][1:] + f[5][:4],                   # frames 4 and 5 whole, then the sync of 6
        f[5][4:] + SYNC,                       # frame 6 whole: NaN, tiny, -inf
        b"\x00\x00",                           # the trailing sync word cut in two
        b"\x80\x7f",
    ]


def rt_checksum_reads():
    frames = []
    verdicts = ["good", "good", "bad", "good", "bad", "bad", "good", "good"]
    for step, verdict in enumerate(verdicts):
        frames.append(rt_frame(rt_values(step), rt_word7(100 + step, 1),
                               last=0xABCD0000 + step, checksum=None if verdict == "good" else "bad"))
    frames.append(SYNC)
    # one frame per read, each read carrying the next frame's sync word
    stream = b"".join(frames)
    return cut(stream, [44 + 4] + [44] * 7)


def rt_overrun_reads():
    stream = b"".join(rt_frame(rt_values(k), rt_word7(200 + k), last=k) for k in range(8)) + SYNC
    return cut_even(stream, 90)


def rt_fill_reads():
    """Runs of 256 bytes without a sync word, before the frames and after them."""
    noise = bytes((0x33 + 7 * k) & 0x7F for k in range(256))   # never 0x80: no sync word
    frames = [rt_frame(rt_values(k), rt_word7(300 + k), last=0x300 + k) for k in range(3)]
    return [
        noise[:90], noise[90:180],
        noise[180:250],                        # 250 buffered, no sync
        noise[250:256] + frames[0],            # the 256th byte, then a whole frame
        frames[1],
        frames[2] + SYNC,
        b"\x01",                               # a sync word followed by no frame
        noise[:90], noise[90:180],
        noise[180:251],                        # 4 + 1 + 251 = 256 bytes since that sync word
        frames[0] + frames[1][:4],
        frames[1][4:] + SYNC,
    ]


def rt_axes16_reads():
    frames = [rt_frame([1.5 * k - 3.0] * 7 + [0.0] + [-0.5 * k] * 7, rt_word7(k + 1), last=0xC0FFEE00 + k,
                       axes=16) for k in range(4)]
    frames.append(rt_frame([0.0] * 15, rt_word7(9), last=0, axes=16, checksum="bad"))
    stream = b"".join(frames) + SYNC
    # a 16-axis frame is 72 bytes; reads of 76, 72, ... keep one frame per read
    return cut(stream, [76, 72, 72, 50, 22, 72])


def rt_axes_wrong_reads():
    """10-axis frames read with the default 9 axes: checksums fail, the search resyncs."""
    stream = b"".join(rt_frame(rt_values(k) + [2.0], rt_word7(k + 1), last=k, axes=10) for k in range(5)) + SYNC
    return cut(stream, [52, 48, 48, 48, 48])


def rt_forward_reads():
    frames = []
    for k in range(27):
        values = rt_values(k)
        if k == 1:
            values = [0.00005, 1.0e9, -1.0e9, 0.25, -0.5, 0.0, 1.0, 0.0]
        frames.append(rt_frame(values, rt_word7(k + 1, 2), last=0x1000 + k))
    stream = b"".join(frames) + SYNC
    return cut(stream, [48] + [44] * 26)


def rt_sync_in_value_reads():
    """Words that equal a sync word: one inside a complete frame, one in a frame cut short."""
    f1 = rt_frame([float("inf"), 1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 0.0], rt_word7(1), last=0x11)
    f2 = rt_frame([0.0, 1.0, float("inf"), 3.0, 4.0, 5.0, 6.0, 0.0], rt_word7(2), last=0x22)
    f3 = rt_frame([0.0, 1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 0.0], rt_word7(3), last=0x33)
    f4 = rt_frame([7.0] * 8, rt_word7(4), last=0x44)
    return [
        f1 + f2[:20],                          # f2 cut right after its +inf word
        f2[20:] + f3[:10],
        f3[10:] + f4[:4],
        f4[4:] + SYNC,
    ]


RT_CASES = [
    case("rt_serial_frames", "RT Output", "serial", rt_serial_frames_reads(), interval_ms=20,
         about="9-axis frames cut inside the sync, a value, before the checksum; garbage and a "
               "0x01 before sync; 0x10 sync; clamping, tiny values, NaN, -inf, frame counts"),
    case("rt_serial_checksum", "RT Output", "serial", rt_checksum_reads(), interval_ms=20,
         about="good, good, bad, good, bad, bad, good, good: the failure radio follows, the "
               "frame count counts all"),
    case("rt_serial_overrun", "RT Output", "serial", rt_overrun_reads(), interval_ms=20,
         about="a continuous stream in full 90-byte reads: two or more frames in one read"),
    case("rt_serial_fill", "RT Output", "serial", rt_fill_reads(), interval_ms=20,
         about="256 bytes without a sync word before and after frames; a sync word followed by noise"),
    case("rt_serial_axes16", "RT Output", "serial", rt_axes16_reads(), args=["--do", "select 1126 7"],
         interval_ms=20, about="16 axes, the largest frame (72 bytes), the last one with a bad checksum"),
    case("rt_serial_axes_wrong", "RT Output", "serial", rt_axes_wrong_reads(), interval_ms=20,
         about="10-axis frames read as 9 axes: checksums fail and the sync search recovers"),
    case("rt_serial_forward", "RT Output", "serial", rt_forward_reads(),
         args=["--remote", "127.0.0.1", "--port", "9", "--do", "send-udp"],  # the discard port: nobody listens
         interval_ms=20,
         about="Send UDP on: every decoded frame forwarded (tiny and huge values among them); the "
               "status line at the 25th good frame"),
    case("rt_serial_sync_in_value", "RT Output", "serial", rt_sync_in_value_reads(), interval_ms=20,
         about="+inf value words look like sync words: inside a whole frame, and in a frame cut "
               "short right after it"),
]


# --- HHB: 20-byte status packets, XOR checksum to 0xFF ---------------------------------

def hhb_checksum(body: bytes) -> int:
    xor = 0
    for byte in body:
        xor ^= byte
    return ~xor & 0xFF


def hhb_status(keys=(0xFF,) * 5, switch2=0xFF, switch1=0xFF, spare=0x00, analog=(0,) * 6,
               analog78=(0, 0), encoder=0, checksum=None):
    body = (bytes([0x01]) + bytes(keys) + bytes([switch2, switch1, spare]) + bytes(analog)
            + bytes(analog78) + struct.pack(">H", encoder))
    assert len(body) == 19
    return body + bytes([hhb_checksum(body) if checksum is None else checksum])


IDLE = hhb_status()
KEY1 = hhb_status(keys=(0xFF, 0xFE, 0xFF, 0xFF, 0xFF))
SWITCHES = hhb_status(switch1=0xFB, switch2=0xEF)          # switch 1 centre, switch 2 top
JOYSTICKS = hhb_status(analog=(10, 20, 0, 0, 255, 255))
ENCODER = hhb_status(encoder=0x1234, analog=(128, 64, 127, 128, 1, 254))
EVERYTHING = hhb_status(keys=(0, 0, 0, 0, 0), switch2=0xE0, switch1=0x00, spare=0x5A,
                        analog=(255,) * 6, analog78=(0x77, 0x88), encoder=0xFFFF)
NO_KEY_BITS = hhb_status(keys=(0xDA, 0xFF, 0xFF, 0xFF, 0xDA), switch1=0xE0 | 0x1F, switch2=0xFF,
                         analog=(1, 2, 3, 4, 5, 6))  # cleared bits that name no key
SOME_KEYS = hhb_status(keys=(0xF7, 0xFF, 0xFF, 0xDF, 0xFD), switch1=0xEE, switch2=0xF5,
                       analog=(200, 100, 50, 25, 12, 6), encoder=0x8000)  # keys 12, 24, 8


HHB_CASES = [
    case("hhb_serial_status", "HHB", "serial", [
        IDLE, KEY1, SWITCHES, JOYSTICKS, ENCODER, EVERYTHING, NO_KEY_BITS, SOME_KEYS, IDLE,
    ], interval_ms=50,
        about="status packets: single keys, every key, switch positions, pots, joysticks "
              "inverted, encoder 0 to 65535, bits that name no key; LED and LCD bytes written back"),
    case("hhb_serial_split", "HHB", "serial", [
        KEY1[:12], KEY1[12:],                  # 12 + 8
        SWITCHES[:1], SWITCHES[1:],            # right after the type byte
        ENCODER[:19], ENCODER[19:],            # right before the checksum
        EVERYTHING[:5], EVERYTHING[5:10], EVERYTHING[10:15], EVERYTHING[15:],
        SOME_KEYS + JOYSTICKS[:7], JOYSTICKS[7:],
        IDLE + KEY1 + SWITCHES + ENCODER + EVERYTHING[:10],   # 90 bytes: four packets and a part
        EVERYTHING[10:],
    ], interval_ms=50,
        about="packets split after the type byte, inside fields, before the checksum, over four "
              "reads; four packets in one 90-byte read (the last one wins)"),
    case("hhb_serial_resync", "HHB", "serial", [
        b"\x7e" + KEY1,                        # one garbage byte, then a good packet
        b"\x01\x02\x01\x01\x03" + SWITCHES,    # false starts
        hhb_status(encoder=0x4321, checksum=0x00),   # bad checksum: dropped
        ENCODER[:9] + JOYSTICKS,               # a packet cut short, then a good one
        hhb_status(analog=(9, 9, 9, 9, 9, 9))[:-1] + b"\x00" + SOME_KEYS,
        bytes(90),                             # a full read of zeros
        b"\x01" * 30 + IDLE,                   # type bytes everywhere
        hhb_status(keys=(0xFE,) * 5, checksum=0x01)[:15],
        hhb_status(keys=(0xFE,) * 5, checksum=0x01)[15:] + EVERYTHING,
    ], interval_ms=50,
        about="garbage before a packet, false type bytes, bad checksums and cut packets dropped "
              "byte by byte until the next good packet"),
    case("hhb_serial_lcd", "HHB", "serial", [KEY1 if k % 25 == 5 else IDLE for k in range(100)],
         interval_ms=20,
         args=["--do", "set 1074 HELLO RIG", "--do", "set 1077 ABC",
               "--do", "set 1107 ABCDEFGHIJKLMNOPQRSTUVWXY"],
         about="LCD line packets: typed lines, an empty line 2 as 20 spaces, a 25-character line "
               "cut to 20; queued once at the first packet, none after"),
    case("hhb_serial_leds", "HHB", "serial", [IDLE] * 20, interval_ms=20,
         args=["--do", "check 1110 1", "--do", "slide 1108 7", "--do", "slide 1109 5"],
         about="LED 1 switched on with upper 7 and lower 5, beside LED 2 set at start"),
]


# --- Free D: D1 messages of 29 bytes ---------------------------------------------------

def freed_checksum(body: bytes) -> int:
    return (0x40 - sum(body)) & 0xFF


def freed_d1(camera=1, pan=0, tilt=0, roll=0, x=0, y=0, z=0, zoom=0, focus=0, user1=0, user2=0,
             kind=0xD1, checksum=None):
    """Angles in 1/32768 degree, positions in 1/64 mm, all signed 24-bit big-endian."""
    body = (bytes([kind, camera]) + be24(pan) + be24(tilt) + be24(roll) + be24(x) + be24(y)
            + be24(z) + be24(zoom) + be24(focus) + bytes([user1, user2]))
    assert len(body) == 28
    return body + bytes([freed_checksum(body) if checksum is None else checksum])


def deg(value: float) -> int:
    return round(value * 32768)


def metres(value: float) -> int:
    return round(value * 64000)


FREED_PORT = 40000

FREED_CASES = [
    case("freed_udp_values", "Free D", "udp", [
        freed_d1(camera=1, pan=0x008000, x=0x00FA00),            # pan 1.000, X 1.000
        freed_d1(camera=255, pan=-0x8000, user1=0x80, user2=0x01),  # pan bytes FF 80 00: -1.000
        freed_d1(camera=0, pan=0x7FFFFF, tilt=-0x800000, roll=deg(-0.5), x=0x7FFFFF, y=-0x800000,
                 z=metres(-1.5), zoom=0x7FFFFF, focus=-0x800000, user1=0xFF, user2=0xFF),  # extremes
        freed_d1(camera=7, pan=deg(-179.5), tilt=deg(89.25), roll=deg(0.125), x=metres(-2.25),
                 y=metres(12.5), z=metres(1.75), zoom=-1, focus=4096, user1=0x0A, user2=0xA0),
        freed_d1(camera=2, kind=0xD0, checksum=0x00),            # type and checksum not examined
        freed_d1(camera=0x40 - 0xD1 & 0xFF),                     # bytes 0 to 27 sum to 0x40: checksum 0
        freed_d1(camera=3, pan=deg(0.0), tilt=deg(0.0), zoom=0, focus=0),
    ], local_port=FREED_PORT,
        about="D1 fields: angle and position scaling, signs, 24-bit extremes, camera id 255, "
              "user bytes, shown checksum (0 when the sum is 0x40), type byte and checksum byte "
              "not examined"),
    case("freed_udp_bars", "Free D", "udp", [
        freed_d1(pan=deg(10.0), tilt=deg(5.0)),
        freed_d1(pan=deg(10.5), tilt=deg(5.25), roll=deg(0.1)),   # pan velocity 150: full bar
        freed_d1(pan=deg(10.25), tilt=deg(5.25), x=metres(0.1)),  # 75
        freed_d1(pan=deg(30.0), tilt=deg(-10.0), x=metres(0.1), y=metres(-0.15), z=metres(0.001)),
        freed_d1(pan=deg(-30.0), tilt=deg(20.0), x=metres(0.1), y=metres(-0.15), z=metres(0.001)),
        freed_d1(pan=deg(60.0), tilt=deg(-25.0)),                # position bars full
        freed_d1(pan=deg(50.0), tilt=deg(-19.99)),
    ], local_port=FREED_PORT,
        about="velocity bars from the change since the last message (capped), position bars "
              "from |pan| x 40 and |tilt| x 100"),
    case("freed_udp_lengths", "Free D", "udp", [
        freed_d1(camera=1, pan=deg(1.0)),
        freed_d1(camera=2, pan=deg(2.0))[:28],                   # 28 bytes: only counted
        freed_d1(camera=3, pan=deg(3.0)) + b"\x00",              # 30 bytes: only counted
        freed_d1(camera=4, pan=deg(4.0))[:3],                    # split inside the pan field
        freed_d1(camera=4, pan=deg(4.0))[3:],
        freed_d1(camera=5) + freed_d1(camera=6),                 # two in one datagram
        b"",                                                     # an empty datagram reaches no page
        bytes(1024),                                             # a full-size datagram
        [freed_d1(camera=7, pan=deg(7.0)), b"\xd1", freed_d1(camera=8, pan=deg(8.0))],
        freed_d1(camera=9, pan=deg(9.0)),
    ], local_port=FREED_PORT,
        about="only 29-byte chunks are messages: short, long, split and joined chunks advance "
              "the count and show nothing"),
    case("freed_udp_count_wrap", "Free D", "udp",
         [[b"\x00"] * 6] * 42 + [[b"\x00"] * 3] + [freed_d1(camera=42, pan=deg(-42.0))]
         + [freed_d1(camera=43, pan=deg(43.0))],
         local_port=FREED_PORT, interval_ms=10,
         about="255 short chunks, then a message as the 256th chunk shows count 0, the next 1"),
]


# --- Doggi: 0xC0 ... 0xC1 framing with 0x7D escapes, 32-bit word sum ------------------

def doggi_checksum(first20: bytes) -> int:
    return sum(struct.unpack(">5I", first20)) & 0xFFFFFFFF


def doggi_payload(first=0x01, focus=0, iris=0, zoom=0, pan=0, tilt=0, roll=0, sled=0, byte19=0,
                  checksum=None):
    body = (bytes([first]) + struct.pack(">HHH", focus, iris, zoom) + be24(pan) + be24(tilt)
            + be24(roll) + be24(sled) + bytes([byte19]))
    assert len(body) == 20
    return body + struct.pack(">I", doggi_checksum(body) if checksum is None else checksum)


def stuff(payload: bytes) -> bytes:
    out = bytearray()
    for byte in payload:
        if byte in (0xC0, 0xC1, 0x7D):
            out += bytes([0x7D, byte ^ 0x20])
        else:
            out.append(byte)
    return bytes(out)


def doggi_packet(payload: bytes) -> bytes:
    return b"\xc0" + stuff(payload) + b"\xc1"


def position(value: float) -> int:
    return round(value * 2500)


DOGGI_PORT = 5000
DOGGI_ARGS = ["--do", "check 1233 1", "--do", "check 1258 1"]


def doggi_values_rounds():
    payloads = [
        doggi_payload(focus=0x0100, iris=0x0002, zoom=0x0FFF, pan=position(1.0), tilt=position(-1.0)),
        doggi_payload(first=0x00, focus=0xFFFF, iris=0, zoom=1, pan=0x7FFFFF, tilt=-0x800000, roll=-1,
                      sled=position(10.0), byte19=0xEE),
        doggi_payload(first=0xA5, pan=position(-123.456), tilt=position(45.5), roll=position(0.0004),
                      sled=position(-0.5), focus=1234, iris=5678, zoom=9012),
        bytes(3) + b"\x01" + bytes(16) + b"\x00\x00\x00\x01",  # checksum 00000001 matches
        doggi_payload(pan=position(2.0), checksum=0xDEADBEEF),  # wrong checksum: shown anyway
        doggi_payload(),                                        # all zero, good checksum
    ]
    return [b"\x00" + doggi_packet(payloads[0])] + [doggi_packet(p) for p in payloads[1:]]


def doggi_split_rounds():
    a = doggi_packet(doggi_payload(pan=position(3.0), focus=0x0300))
    b = doggi_packet(doggi_payload(pan=position(-3.0), tilt=0x00C07D, focus=0x7DC1))  # escapes inside
    c = doggi_packet(doggi_payload(pan=position(4.5), sled=position(-7.25)))
    d = doggi_packet(doggi_payload(roll=position(1.25)))
    e = doggi_packet(doggi_payload(sled=position(99.0)))
    assert b[2] == 0x7D and b[4] == 0x7D   # focus 0x7DC1 goes out as 7D 5D 7D E1
    return [
        doggi_packet(doggi_payload(pan=position(9.0))),         # the first byte read is a start byte
        a,                                                      # decoded
        b"\x12\x34\x56\x78",                                    # no start byte: nothing
        b"\x99\x98" + b[:1],                                    # garbage and just the start byte
        b[1:5],                                                 # cut between an escape and its byte
        b[5:12],                                                # cut inside the pan field
        b[12:-1],                                               # all but the end byte
        b[-1:],                                                 # end byte alone: decoded
        c + d,                                                  # two packets in one datagram
        e[:-1],
        e[-1:] + c[:3],                                         # e's end byte and c's start together
        c[3:],
    ]


DOGGI_CASES = [
    case("doggi_udp_values", "Doggi", "udp", doggi_values_rounds(), args=DOGGI_ARGS,
         local_port=DOGGI_PORT,
         about="positions (s / 2500), lens values x 16, raw counts and bytes, payload bytes, "
               "24-bit extremes, checksum right and wrong, first packet at buffer offset 1"),
    case("doggi_udp_stuffing", "Doggi", "udp", [
        doggi_packet(doggi_payload()),                           # the first byte read is a start byte
        doggi_packet(doggi_payload(focus=0xC0C1, iris=0x7D7D, zoom=0xC07D, pan=0xC1C0C1,
                                   first=0xC0, byte19=0x7D)),
        b"\xc0\x01\x7d\xe0\x02\xc1",                             # a 3-byte payload: 01 C0 02
        b"\xc0" + stuff(doggi_payload(pan=position(5.0)))[:-1] + b"\x7d\xc1",  # 0x7D right before the end byte
        doggi_packet(doggi_payload(sled=-position(5.0)) + bytes(range(40))),   # 64 bytes, first 24 read
        b"\xc0\x05\x06\xc1",                                     # a 2-byte payload
        doggi_packet(bytes([0x7D] * 100)),                       # every byte escaped: 202 on the wire
        doggi_packet(doggi_payload(pan=position(6.0))),
    ], args=DOGGI_ARGS, local_port=DOGGI_PORT,
        about="escapes of 0xC0, 0xC1, 0x7D counted once; a short payload keeps older bytes; "
              "an escape before the end byte; long payloads"),
    case("doggi_udp_split", "Doggi", "udp", doggi_split_rounds(), args=DOGGI_ARGS, local_port=DOGGI_PORT,
         about="packets split after the start byte, inside a field, inside an escape, before the "
               "end byte; garbage before sync; two packets in one datagram"),
    case("doggi_udp_overflow", "Doggi", "udp", [
        b"\x00" + doggi_packet(doggi_payload(pan=position(1.0))),
        bytes(range(0x10, 0x60)) * 3,                            # 240 bytes without markers
        doggi_packet(doggi_payload(pan=position(2.0))),
        doggi_packet(doggi_payload(pan=position(3.0))),
        bytes(1024),                                             # a full-size datagram of zeros
        doggi_packet(doggi_payload(pan=position(4.0))),
        doggi_packet(doggi_payload(pan=position(5.0))),
    ], args=DOGGI_ARGS, local_port=DOGGI_PORT,
        about="long runs without markers between packets: 240 bytes, a 1024-byte datagram"),
    case("doggi_udp_frequency", "Doggi", "udp",
         [doggi_packet(doggi_payload(pan=k * 25, tilt=-k * 25, focus=k)) for k in range(83)],
         local_port=DOGGI_PORT, interval_ms=40,
         about="one packet per 40 ms: the packet count, and the rate first shown at the 80th "
               "decoded packet (25.0 per second)"),
]


# --- Misc: consumes everything, shows nothing -----------------------------------------

MISC_CASES = [
    case("misc_serial_quiet", "Misc", "serial", [
        reader_record(tc_bcd(1, 2, 3, 4)),
        reader_record(tc_bcd(5, 6, 7, 8))[:4], reader_record(tc_bcd(5, 6, 7, 8))[4:],
        reader_record(tc_bcd(9, 9, 9, 9)) * 9,                   # 90 bytes of time packets
        bytes(range(256))[:90],
    ], about="time packets, whole, split and many in one read, and any other bytes: nothing shown"),
]


CASES = TC_CASES + RT_CASES + HHB_CASES + FREED_CASES + DOGGI_CASES + MISC_CASES
