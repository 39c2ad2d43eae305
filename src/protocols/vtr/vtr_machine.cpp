#include "protocols/vtr/vtr_machine.h"

#include <algorithm>
#include <cmath>

#include "core/format.h"

namespace ondrel {

VtrFrame MakeVtrFrame(uint8_t group, uint8_t cmd2, const uint8_t* data, size_t count) {
  if (count > 15) count = 15;
  VtrFrame frame;
  frame.bytes[0] = static_cast<uint8_t>((group & 0xF0) | count);
  frame.bytes[1] = cmd2;
  for (size_t i = 0; i < count; ++i) frame.bytes[2 + i] = data[i];
  frame.bytes[2 + count] = VtrChecksum(frame.bytes.data(), 2 + count);
  frame.size = count + 3;
  return frame;
}

namespace {

// Status bytes as status sense (61 20) returns them; bits not listed stay 0.
//
//   byte bit  meaning             here
//   0    0    LOCAL               0: always in remote
//   0    5    CASSETTE OUT        0: a cassette is always in (eject does not take it out)
//   1    0    PLAY                play
//   1    2    FAST FWD            fast forward (20 10, ">>")
//   1    3    REWIND              rewind (20 20, "<<")
//   1    4    EJECT               after eject, until the next transport command
//   1    5    STOP                stop, cue up, preroll, eject
//   1    7    STANDBY             standby on (20 05) until standby off (20 04)
//   2    0    CUE UP COMPLETE     after cue up (24 31) or preroll, until the next transport command
//   2    1    STILL               jog, var or shuttle at speed 0
//   2    2    DIRECTION           the transport runs in reverse
//   2    3    VAR                 var (2X 12, 2X 22)
//   2    4    JOG                 jog (2X 11, 2X 21)
//   2    5    SHUTTLE             shuttle (2X 13, 2X 23)
//   2    7    SERVO LOCK          play
//   3    7    AUTO MODE           auto mode on (40 41) until off (40 40)
//   4    4    EDIT                edit on (20 65) until off (20 64)
//   4    6    FULL EE             full EE on (20 61) until off (20 60)
constexpr uint8_t kBit0 = 0x01, kBit1 = 0x02, kBit2 = 0x04, kBit3 = 0x08, kBit4 = 0x10, kBit5 = 0x20, kBit6 = 0x40,
                  kBit7 = 0x80;

constexpr int64_t kMicro = 1000000;
constexpr int64_t kPlayMicro = kMicro;
constexpr int64_t kWindMicro = static_cast<int64_t>(VtrMachine::kWindSpeed * kMicro);

// Beyond this the elapsed time is held: 2^40 ms is some 34 years. The product with the
// fastest speed (some 10^6) and the rate stays far inside 128 bits.
constexpr uint64_t kMaxElapsedMs = uint64_t{1} << 40;

// Commands that are acknowledged and named, and what they do.
enum class Action {
  kNone,
  kStop,
  kPlay,
  kFastForward,
  kRewind,
  kPreroll,
  kStandbyOff,
  kStandbyOn,
  kEject,
  kFullEeOff,
  kFullEeOn,
  kEditOff,
  kEditOn,
  kAutoModeOff,
  kAutoModeOn,
  kInEntry,
  kOutEntry,
};
struct PlainCommand {
  uint16_t code;
  const char* name;    // for the log
  const char* status;  // for the Status field
  Action action;
};
constexpr PlainCommand kPlainCommands[] = {
    {0x000C, "Local disable", "Local Disable", Action::kNone},
    {0x001D, "Local enable", "Local Enable", Action::kNone},
    {0x2000, "Stop", "Stop      ", Action::kStop},
    {0x2001, "Play", "Play      ", Action::kPlay},
    {0x2002, "Record", "Record    ", Action::kNone},
    {0x2004, "Standby off", "Standby Off", Action::kStandbyOff},
    {0x2005, "Standby on", "Standby On", Action::kStandbyOn},
    {0x200F, "Eject", "Eject     ", Action::kEject},
    {0x2010, "Fast forward", "FFWD      ", Action::kFastForward},
    {0x2020, "Rewind", "FREV      ", Action::kRewind},
    {0x2030, "Preroll", "Preroll   ", Action::kPreroll},
    {0x2040, "Preview", "Preview   ", Action::kNone},
    {0x2041, "Review", "Review    ", Action::kNone},
    {0x2042, "Auto edit", "Auto Edit ", Action::kNone},
    {0x2060, "Full EE off", "EE Off    ", Action::kFullEeOff},
    {0x2061, "Full EE on", "EE On     ", Action::kFullEeOn},
    {0x2064, "Edit off", "Edit Off  ", Action::kEditOff},
    {0x2065, "Edit on", "Edit On   ", Action::kEditOn},
    {0x4010, "In entry", "In Entry  ", Action::kInEntry},
    {0x4011, "Out entry", "Out Entry ", Action::kOutEntry},
    {0x4040, "Auto mode off", "A Mode Off", Action::kAutoModeOff},
    {0x4041, "Auto mode on", "A Mode On ", Action::kAutoModeOn},
};

// Jog, var and shuttle: CMD2 of the forward and reverse forms.
struct SpeedCommand {
  uint8_t cmd2;
  VtrMotion motion;
  bool reverse;
  const char* name;
};
constexpr SpeedCommand kSpeedCommands[] = {
    {0x11, VtrMotion::kJog, false, "Jog Forward"},         {0x12, VtrMotion::kVar, false, "Var Forward"},
    {0x13, VtrMotion::kShuttle, false, "Shuttle Forward"}, {0x21, VtrMotion::kJog, true, "Jog Reverse"},
    {0x22, VtrMotion::kVar, true, "Var Reverse"},          {0x23, VtrMotion::kShuttle, true, "Shuttle Reverse"},
};

double LawSpeed(int n) { return n <= 0 ? 0.0 : std::pow(10.0, n / 32.0 - 2.0); }

std::string TimeText(const VtrTimecode& tc, bool dropFrame) {
  return Format("%02d:%02d:%02d%c%02d", tc.hours, tc.minutes, tc.seconds, dropFrame ? ';' : ':', tc.frames);
}
std::string BcdText(const uint8_t* bcd) { return Format("%02X:%02X:%02X:%02X", bcd[3], bcd[2], bcd[1], bcd[0]); }

}  // namespace

double VtrSpeedOfData(const uint8_t* data, size_t count) {
  if (data == nullptr || count == 0) return 0.0;
  const int n = data[0];
  const double speed = LawSpeed(n);
  if (count == 1) return speed;
  return speed + data[1] / 256.0 * (LawSpeed(n + 1) - speed);
}

int64_t VtrMachine::Counter(uint64_t nowMs) const {
  if (!Moving() || nowMs <= m_anchorMs) return m_anchorCounter;
  const VtrRateInfo& rate = VtrRate(m_rate);
  const auto elapsed = static_cast<__int128>(std::min(nowMs - m_anchorMs, kMaxElapsedMs));
  const __int128 magnitude = m_speedMicro < 0 ? -static_cast<__int128>(m_speedMicro) : m_speedMicro;
  // Truncated toward zero, as the whole frames travelled so far.
  const __int128 travelled =
      elapsed * magnitude * rate.perSecondNum / (static_cast<__int128>(rate.perSecondDen) * 1000 * kMicro);
  const int64_t frames = static_cast<int64_t>(travelled % rate.framesPerDay);
  return VtrWithinDay(m_anchorCounter + (m_speedMicro < 0 ? -frames : frames), m_rate);
}

void VtrMachine::SetCounter(int64_t frames, uint64_t nowMs) {
  m_anchorCounter = VtrWithinDay(frames, m_rate);
  m_anchorMs = nowMs;
}

void VtrMachine::SetRate(VtrFrameRate rate, uint64_t nowMs) {
  if (rate == m_rate) return;
  VtrTimecode tc = TimecodeAt(nowMs);
  m_rate = rate;
  tc.frames = std::min(tc.frames, VtrRate(rate).nominal - 1);
  SetCounter(VtrCounterOf(tc, rate), nowMs);
}

void VtrMachine::SetTransport(VtrMotion motion, int64_t speedMicro, uint64_t nowMs) {
  m_anchorCounter = Counter(nowMs);
  m_anchorMs = nowMs;
  m_motion = motion;
  m_speedMicro = speedMicro;
  m_reverse = speedMicro < 0 || motion == VtrMotion::kRewind;
  m_cueComplete = false;
  m_ejected = false;
}

void VtrMachine::CueTo(int64_t counter, uint64_t nowMs) {
  SetTransport(VtrMotion::kStop, 0, nowMs);
  SetCounter(counter, nowMs);
  m_cueComplete = true;
}

void VtrMachine::Press(VtrButton button, uint64_t nowMs) {
  switch (button) {
    case VtrButton::kStop: SetTransport(VtrMotion::kStop, 0, nowMs); break;
    case VtrButton::kPlay: SetTransport(VtrMotion::kPlay, kPlayMicro, nowMs); break;
    case VtrButton::kRewindButton: SetTransport(VtrMotion::kRewind, -kWindMicro, nowMs); break;
    case VtrButton::kForwardButton: SetTransport(VtrMotion::kFastForward, kWindMicro, nowMs); break;
  }
}

std::array<uint8_t, VtrMachine::kStatusBytes> VtrMachine::StatusBytes() const {
  std::array<uint8_t, kStatusBytes> s{};
  const bool speedMode = m_motion == VtrMotion::kJog || m_motion == VtrMotion::kVar || m_motion == VtrMotion::kShuttle;
  if (m_motion == VtrMotion::kPlay) s[1] |= kBit0;
  if (m_motion == VtrMotion::kFastForward) s[1] |= kBit2;
  if (m_motion == VtrMotion::kRewind) s[1] |= kBit3;
  if (m_ejected) s[1] |= kBit4;
  if (m_motion == VtrMotion::kStop) s[1] |= kBit5;
  if (m_standby) s[1] |= kBit7;
  if (m_cueComplete) s[2] |= kBit0;
  if (speedMode && m_speedMicro == 0) s[2] |= kBit1;
  if (m_reverse) s[2] |= kBit2;
  if (m_motion == VtrMotion::kVar) s[2] |= kBit3;
  if (m_motion == VtrMotion::kJog) s[2] |= kBit4;
  if (m_motion == VtrMotion::kShuttle) s[2] |= kBit5;
  if (m_motion == VtrMotion::kPlay) s[2] |= kBit7;
  if (m_autoMode) s[3] |= kBit7;
  if (m_editOn) s[4] |= kBit4;
  if (m_fullEe) s[4] |= kBit6;
  return s;
}

void VtrMachine::Feed(ByteSpan bytes, uint64_t nowMs, VtrSink& sink) {
  if (bytes.empty()) return;
  // A controller never pauses longer than this inside a command: what is held from
  // before is the remains of a broken one, and would swallow the start of this one.
  if (m_frames.Pending() > 0 && nowMs >= m_lastByteMs && nowMs - m_lastByteMs > kInterByteLimitMs) {
    VtrLogEntry entry{nowMs, VtrLogKind::kDropped, {}, "Partial command dropped"};
    entry.frame = m_frames.DropPartial();
    ++m_droppedPartials;
    sink.Log(entry);
  }
  m_lastByteMs = nowMs;
  m_frames.Feed(bytes, [&](const VtrFrame& frame) { Answer(frame.data(), frame.size, nowMs, sink); });
}

VtrFrame VtrMachine::TimeReply(uint8_t request, uint64_t nowMs, Outcome& out) const {
  // No tape here carries a time code of its own: LTC, VITC and both timers read the one
  // counter, and the user bits are zero. A request naming no source (0) is read as LTC.
  if ((request & 0x3F) == 0) request = 0x01;
  struct Source {
    uint8_t bit;
    uint8_t cmd2;
    const char* name;
  };
  static constexpr Source kTimes[] = {
      {0x01, 0x04, "LTC"}, {0x02, 0x06, "VITC"}, {0x04, 0x00, "timer-1"}, {0x08, 0x01, "timer-2"}};
  const bool dropFrame = VtrRate(m_rate).dropFrame;
  const VtrTimecode tc = TimecodeAt(nowMs);
  uint8_t data[8] = {};
  VtrEncodeTime(tc, dropFrame, data);
  const bool userBits = (request & 0x30) != 0;
  for (const Source& source : kTimes) {
    if ((request & source.bit) == 0) continue;
    if (source.bit > 0x02) data[0] &= 0x3F;  // timers carry no drop-frame flag
    out.time = TimeText(tc, dropFrame);
    out.code = Format("%02X %02X %02X %02X", data[0], data[1], data[2], data[3]);
    if (userBits && source.bit <= 0x02) {
      out.name = Format("Time sense %s and user bits", source.name);
      out.replyName = Format("%s time and user bits %s", source.name, out.time.c_str());
      return MakeVtrFrame(0x70, source.cmd2, data, 8);
    }
    out.name = Format("Time sense %s", source.name);
    out.replyName = Format("%s time %s", source.name, out.time.c_str());
    return MakeVtrFrame(0x70, source.cmd2, data, 4);
  }
  const bool vitc = (request & 0x30) == 0x20;
  out.name = vitc ? "Time sense VITC user bits" : "Time sense LTC user bits";
  out.replyName = vitc ? "VITC user bits 00000000" : "LTC user bits 00000000";
  const uint8_t zeros[4] = {};
  return MakeVtrFrame(0x70, vitc ? 0x07 : 0x05, zeros, 4);
}

VtrFrame VtrMachine::StatusReply(uint8_t request, Outcome& out) const {
  const int start = request >> 4;
  const int count = request & 0x0F;
  // Bytes past the last status byte read as 0.
  std::array<uint8_t, 2 * kStatusBytes> bytes{};
  const auto status = StatusBytes();
  std::copy(status.begin(), status.end(), bytes.begin());
  out.name =
      count == 0 ? Format("Status sense none from %d", start) : Format("Status sense %d-%d", start, start + count - 1);
  out.replyName = Format("Status %d bytes", count);
  return MakeVtrFrame(0x70, 0x20, bytes.data() + start, static_cast<size_t>(count));
}

VtrMachine::Outcome VtrMachine::Execute(const uint8_t* frame, uint64_t nowMs) {
  Outcome out;
  const uint16_t code = static_cast<uint16_t>(frame[0] << 8 | frame[1]);
  const size_t count = frame[0] & 0x0Fu;
  const uint8_t* d = frame + 2;
  auto ack = [&](std::string name, std::string status) {
    out.name = std::move(name);
    out.status = std::move(status);
    out.reply = MakeVtrFrame(0x10, 0x01);
    out.replyName = "ACK";
  };
  for (const PlainCommand& command : kPlainCommands) {
    if (command.code != code) continue;
    switch (command.action) {
      case Action::kNone: break;
      case Action::kStop: SetTransport(VtrMotion::kStop, 0, nowMs); break;
      case Action::kPlay: SetTransport(VtrMotion::kPlay, kPlayMicro, nowMs); break;
      case Action::kFastForward: SetTransport(VtrMotion::kFastForward, kWindMicro, nowMs); break;
      case Action::kRewind: SetTransport(VtrMotion::kRewind, -kWindMicro, nowMs); break;
      case Action::kPreroll: {
        // Cues to the in point less the preroll time, as a deck prerolls for an edit.
        const int64_t in = VtrCounterOf(VtrDecodeTime(m_inPoint.data()), m_rate);
        const int64_t preroll = VtrCounterOf(VtrDecodeTime(m_prerollTime.data()), m_rate);
        CueTo(in - preroll, nowMs);
        break;
      }
      case Action::kStandbyOff: m_standby = false; break;
      case Action::kStandbyOn: m_standby = true; break;
      case Action::kEject:
        SetTransport(VtrMotion::kStop, 0, nowMs);
        m_ejected = true;
        break;
      case Action::kFullEeOff: m_fullEe = false; break;
      case Action::kFullEeOn: m_fullEe = true; break;
      case Action::kEditOff: m_editOn = false; break;
      case Action::kEditOn: m_editOn = true; break;
      case Action::kAutoModeOff: m_autoMode = false; break;
      case Action::kAutoModeOn: m_autoMode = true; break;
      case Action::kInEntry: CurrentTime(nowMs, m_inPoint.data()); break;
      case Action::kOutEntry: CurrentTime(nowMs, m_outPoint.data()); break;
    }
    ack(command.name, command.status);
    return out;
  }
  if ((frame[0] & 0xF0) == 0x20 && (count == 1 || count == 2)) {
    for (const SpeedCommand& command : kSpeedCommands) {
      if (command.cmd2 != frame[1]) continue;
      const double speed = VtrSpeedOfData(d, count);
      const auto micro = static_cast<int64_t>(std::llround(speed * kMicro));
      SetTransport(command.motion, command.reverse ? -micro : micro, nowMs);
      m_reverse = command.reverse;
      const std::string data = count == 2 ? Format("%02x %02x", d[0], d[1]) : Format("%02x", d[0]);
      ack(Format("%s %.3fx", command.name, speed), Format("%s %s\n", command.name, data.c_str()));
      return out;
    }
  }
  switch (code) {
    case 0x0011:
      out.name = "Device type request";
      out.reply = MakeVtrFrame(0x10, 0x11, {0x20, 0x25});
      out.replyName = "Device type 20 25";
      return out;
    case 0x2431:
      CueTo(VtrCounterOf(VtrDecodeTime(d), m_rate), nowMs);
      ack(Format("Cue up %s", BcdText(d).c_str()),
          Format("Cue to point %02x,%02x,%02x,%02x\n", d[0], d[1], d[2], d[3]));
      return out;
    case 0x4414:
      std::copy_n(d, 4, m_inPoint.begin());
      ack(Format("In preset %s", BcdText(d).c_str()),
          Format("Set In point %02x,%02x,%02x,%02x\n", d[0], d[1], d[2], d[3]));
      return out;
    case 0x4415:
      std::copy_n(d, 4, m_outPoint.begin());
      ack(Format("Out preset %s", BcdText(d).c_str()),
          Format("Set Out point %02x,%02x,%02x,%02x\n", d[0], d[1], d[2], d[3]));
      return out;
    case 0x4431:
      std::copy_n(d, 4, m_prerollTime.begin());
      ack(Format("Preroll time preset %s", BcdText(d).c_str()),
          Format("Set Preroll %02x,%02x,%02x,%02x\n", d[0], d[1], d[2], d[3]));
      return out;
    case 0x4130: ack(Format("Edit preset %02x", d[0]), Format("Edit Preset %02x\n", d[0])); return out;
    case 0x6010:
    case 0x6011: {
      const bool in = code == 0x6010;
      const uint8_t* point = in ? m_inPoint.data() : m_outPoint.data();
      out.name = in ? "In data sense" : "Out data sense";
      out.reply = MakeVtrFrame(0x70, frame[1], point, 4);
      out.replyName = Format("%s data %s", in ? "In" : "Out", BcdText(point).c_str());
      return out;
    }
    case 0x610C: out.reply = TimeReply(d[0], nowMs, out); return out;
    case 0x6120: out.reply = StatusReply(d[0], out); return out;
    default:
      ++m_unknown;
      out.name = Format("Undefined %02X %02X", frame[0], frame[1]);
      out.reply = MakeVtrFrame(0x10, 0x12, {kVtrNakUndefinedCommand});
      out.replyName = "NAK undefined";
      out.error = Format("What - %04x?? \n", code);
      return out;
  }
}

void VtrMachine::CurrentTime(uint64_t nowMs, uint8_t out[4]) const {
  VtrEncodeTime(TimecodeAt(nowMs), VtrRate(m_rate).dropFrame, out);
}

void VtrMachine::Answer(const uint8_t* frame, size_t length, uint64_t nowMs, VtrSink& sink) {
  VtrLogEntry received{nowMs, VtrLogKind::kReceived, {}, {}};
  std::copy_n(frame, length, received.frame.bytes.begin());
  received.frame.size = length;
  const uint8_t computed = VtrChecksum(frame, length - 1);
  const uint8_t got = frame[length - 1];
  Outcome out;
  if (computed != got) {
    ++m_checksumErrors;
    out.name = "Checksum error";
    out.reply = MakeVtrFrame(0x10, 0x12, {kVtrNakChecksumError});
    out.replyName = "NAK checksum error";
    out.error = Format("Checksum failure calculated: %02x rcvd: %02x\n", computed, got);
  } else {
    ++m_answered;
    // Data is read where a command's layout puts it, whatever the count nibble says:
    // past the frame it reads as 0.
    std::array<uint8_t, kVtrMaxFrame + 8> padded{};
    std::copy_n(frame, length, padded.begin());
    out = Execute(padded.data(), nowMs);
  }
  // The reply first: a controller waits for it, the log and the fields do not.
  sink.Reply(out.reply.data(), out.reply.size);
  received.name = std::move(out.name);
  sink.Log(received);
  sink.Log(VtrLogEntry{nowMs, VtrLogKind::kSent, out.reply, std::move(out.replyName)});
  if (!out.status.empty()) sink.Show(VtrField::kStatus, out.status);
  if (!out.error.empty()) sink.Show(VtrField::kError, out.error);
  if (!out.time.empty()) sink.Show(VtrField::kTime, out.time);
  if (!out.code.empty()) sink.Show(VtrField::kCode, out.code);
}

}  // namespace ondrel
