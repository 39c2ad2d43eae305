"""The VTR page as an online deck: what an edit controller sends at start and while it
cues, plays, jogs and shuttles, polling status and time code every field (40 ms)."""
from make_captures import case
from others import nine_pin, timecode

STATUS_0_10 = nine_pin(6, 0x20, b"\x0a")        # status sense, bytes 0 to 9
LTC = nine_pin(6, 0x0C, b"\x01")
VITC = nine_pin(6, 0x0C, b"\x02")
TIMER_1 = nine_pin(6, 0x0C, b"\x04")
TIMER_2 = nine_pin(6, 0x0C, b"\x08")
LTC_USER_BITS = nine_pin(6, 0x0C, b"\x10")


def poll(at_ms, command):
    """One field: the command, then status and LTC polls in the next two fields."""
    return [(at_ms, command), (at_ms + 40, STATUS_0_10), (at_ms + 80, LTC)]


ROUNDS = (
    [(0, nine_pin(0, 0x0C)),                    # local disable
     (40, nine_pin(0, 0x11)),                   # device type
     (80, nine_pin(2, 0x04)),                   # standby off
     (120, STATUS_0_10), (160, LTC), (200, VITC), (240, TIMER_1), (280, TIMER_2), (320, LTC_USER_BITS),
     (360, nine_pin(4, 0x14, timecode(0, 1, 0, 0))),   # in preset 00:01:00:00
     (400, nine_pin(4, 0x15, timecode(0, 1, 30, 12))),  # out preset 00:01:30:12
     (440, nine_pin(6, 0x10)), (480, nine_pin(6, 0x11)),  # in and out data sense
     (520, nine_pin(2, 0x31, timecode(0, 0, 59, 0)))]   # cue up to 00:00:59:00
    + poll(600, nine_pin(2, 0x01))              # play
    + poll(1600, nine_pin(2, 0x11, b"\x40"))    # jog forward at play speed
    + poll(2600, nine_pin(2, 0x12, b"\x20"))    # var forward at 0.1 x
    + poll(3600, nine_pin(2, 0x13, b"\x60"))    # shuttle forward at 10 x
    + poll(4600, nine_pin(2, 0x23, b"\x60"))    # shuttle reverse at 10 x
    + poll(5600, nine_pin(2, 0x21, b"\x40"))    # jog reverse at play speed
    + poll(6600, nine_pin(2, 0x12, b"\x40\x80"))  # var forward, the two-byte form
    + poll(7600, nine_pin(2, 0x00))             # stop
    + [(8600, nine_pin(4, 0x10)), (8640, nine_pin(6, 0x10))]  # in entry here, and read back
    + [(8700, b"\x20"),                         # a stray byte, then quiet for 100 ms
       (8800, nine_pin(2, 0x01)),               # the next command is taken at once
       (8840, STATUS_0_10)]
    + poll(9000, nine_pin(2, 0x0F))             # eject
    + [(9200, nine_pin(0, 0x1D))]               # local enable
)

CASES = [
    case("vtr_serial_online_deck", "VTR", "serial", ROUNDS,
         about="a controller's start-up, edit points, status and time sense by source, jog, var and "
               "shuttle both ways, a stray byte, eject"),
]
