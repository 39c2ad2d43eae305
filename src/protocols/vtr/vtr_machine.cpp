#include "protocols/vtr/vtr_machine.h"

#include <algorithm>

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

// Commands that are acknowledged and named, and what they do to the transport.
enum class Transport { kNone, kStop, kPlay, kFast, kReverse };
struct PlainCommand {
  uint16_t code;
  const char* status;  // padded to 10 characters
  Transport transport;
};
constexpr PlainCommand kPlainCommands[] = {
    {0x2000, "Stop      ", Transport::kStop},    {0x2001, "Play      ", Transport::kPlay},
    {0x2002, "Record    ", Transport::kNone},    {0x2010, "FFWD      ", Transport::kFast},
    {0x2020, "FREV      ", Transport::kReverse}, {0x2030, "Preroll   ", Transport::kNone},
    {0x2040, "Preview   ", Transport::kNone},    {0x2041, "Review    ", Transport::kNone},
    {0x2042, "Auto Edit ", Transport::kNone},    {0x2060, "EE Off    ", Transport::kNone},
    {0x2061, "EE On     ", Transport::kNone},    {0x2064, "Edit Off  ", Transport::kNone},
    {0x2065, "Edit On   ", Transport::kNone},    {0x4040, "A Mode Off", Transport::kNone},
    {0x4041, "A Mode On ", Transport::kNone},
};

constexpr uint8_t kAck[] = {0x10, 0x01, 0x11};
constexpr uint8_t kDeviceType[] = {0x12, 0x11, 0x20, 0x25, 0x68};
constexpr uint8_t kReply6010[] = {0x74, 0x10, 0x01, 0x02, 0x03, 0x04, 0x8E};
constexpr uint8_t kReply6011[] = {0x74, 0x11, 0x09, 0x0A, 0x0B, 0x0C, 0xAF};

// Beyond this the elapsed time is held: 2^40 ms is some 34 years, and the product with
// any speed and 30 stays far inside 64 bits.
constexpr uint64_t kMaxElapsedMs = uint64_t{1} << 40;

int64_t WithinDay(int64_t frames) {
  const int64_t r = frames % VtrMachine::kFramesPerDay;
  return r < 0 ? r + VtrMachine::kFramesPerDay : r;
}

void SendNak(uint8_t error, VtrSink& sink) {
  const VtrFrame nak = MakeVtrFrame(0x10, 0x12, {error});
  sink.Reply(nak.data(), nak.size);
}

}  // namespace

uint8_t VtrMachine::ToBcd(int value) { return static_cast<uint8_t>(value + 6 * (value / 10)); }

VtrTimecode VtrMachine::TimecodeOf(int64_t counter) {
  const int64_t c = WithinDay(counter);
  VtrTimecode tc;
  tc.frames = static_cast<int>(c % kFramesPerSecond);
  tc.seconds = static_cast<int>((c / kFramesPerSecond) % 60);
  tc.minutes = static_cast<int>((c / (kFramesPerSecond * 60)) % 60);
  tc.hours = static_cast<int>(c / (kFramesPerSecond * 3600));
  return tc;
}

int64_t VtrMachine::Counter(uint64_t nowMs) const {
  if (!m_moving || m_speed == 0 || nowMs <= m_anchorMs) return m_anchorCounter;
  const int64_t elapsed = static_cast<int64_t>(std::min(nowMs - m_anchorMs, kMaxElapsedMs));
  // Truncated toward zero, as the whole frames travelled so far.
  return WithinDay(m_anchorCounter + elapsed * m_speed * kTapeFramesPerSecond / 1000);
}

void VtrMachine::SetCounter(int64_t frames, uint64_t nowMs) {
  m_anchorCounter = WithinDay(frames);
  m_anchorMs = nowMs;
}

void VtrMachine::SetTransport(bool moving, int speed, uint64_t nowMs) {
  m_anchorCounter = Counter(nowMs);
  m_anchorMs = nowMs;
  m_moving = moving;
  m_speed = speed;
}

void VtrMachine::Press(VtrButton button, uint64_t nowMs) {
  switch (button) {
    case VtrButton::kStop: SetTransport(false, 0, nowMs); break;
    case VtrButton::kPlay: SetTransport(true, 1, nowMs); break;
    case VtrButton::kFastButton: SetTransport(true, 5, nowMs); break;
    case VtrButton::kReverseButton: SetTransport(true, -5, nowMs); break;
  }
}

void VtrMachine::Feed(ByteSpan bytes, uint64_t nowMs, VtrSink& sink) {
  m_frames.Feed(bytes, [&](const VtrFrame& frame) { Answer(frame, nowMs, sink); });
}

void VtrMachine::Answer(const VtrFrame& frame, uint64_t nowMs, VtrSink& sink) {
  if (!frame.ChecksumOk()) {
    ++m_checksumErrors;
    SendNak(kVtrNakChecksumError, sink);
    sink.Show(VtrField::kError, Format("Checksum failure calculated: %02x rcvd: %02x\n", frame.ComputedChecksum(),
                                       frame.ReceivedChecksum()));
    return;
  }
  ++m_answered;
  Execute(frame.data(), nowMs, sink);
}

void VtrMachine::Execute(const uint8_t* frame, uint64_t nowMs, VtrSink& sink) {
  const uint16_t code = static_cast<uint16_t>(frame[0] << 8 | frame[1]);
  const uint8_t* d = frame + 2;
  for (const PlainCommand& command : kPlainCommands) {
    if (command.code != code) continue;
    switch (command.transport) {
      case Transport::kNone: break;
      case Transport::kStop: SetTransport(false, 0, nowMs); break;
      case Transport::kPlay: SetTransport(true, 1, nowMs); break;
      case Transport::kFast: SetTransport(true, 5, nowMs); break;
      case Transport::kReverse: SetTransport(true, -5, nowMs); break;
    }
    sink.Reply(kAck, sizeof kAck);
    sink.Show(VtrField::kStatus, command.status);
    return;
  }
  switch (code) {
    case 0x0011: sink.Reply(kDeviceType, sizeof kDeviceType); return;
    case 0x2431:
      SetCounter(FromBcd(d[0]) + int64_t{25} * FromBcd(d[1]) + int64_t{1500} * FromBcd(d[2]) +
                     int64_t{90000} * FromBcd(d[3]),
                 nowMs);
      sink.Reply(kAck, sizeof kAck);
      sink.Show(VtrField::kStatus, Format("Cue to point %02x,%02x,%02x,%02x\n", d[0], d[1], d[2], d[3]));
      return;
    case 0x4414:
      sink.Reply(kAck, sizeof kAck);
      sink.Show(VtrField::kStatus, Format("Set In point %02x,%02x,%02x,%02x\n", d[0], d[1], d[2], d[3]));
      return;
    case 0x4415:
      sink.Reply(kAck, sizeof kAck);
      sink.Show(VtrField::kStatus, Format("Set Out point %02x,%02x,%02x,%02x\n", d[0], d[1], d[2], d[3]));
      return;
    case 0x4431:
      sink.Reply(kAck, sizeof kAck);
      sink.Show(VtrField::kStatus, Format("Set Preroll %02x,%02x,%02x,%02x\n", d[0], d[1], d[2], d[3]));
      return;
    case 0x2112:
      SetTransport(true, d[0], nowMs);
      sink.Reply(kAck, sizeof kAck);
      sink.Show(VtrField::kStatus, Format("Shuttle Forward %02x\n", d[0]));
      return;
    case 0x2122:
      SetTransport(true, -static_cast<int>(d[0]), nowMs);
      sink.Reply(kAck, sizeof kAck);
      sink.Show(VtrField::kStatus, Format("Shuttle Reverse %02x\n", d[0]));
      return;
    case 0x4130:
      sink.Reply(kAck, sizeof kAck);
      sink.Show(VtrField::kStatus, Format("Edit Preset %02x\n", d[0]));
      return;
    case 0x6010: sink.Reply(kReply6010, sizeof kReply6010); return;
    case 0x6011: sink.Reply(kReply6011, sizeof kReply6011); return;
    case 0x610C: SendTime(nowMs, sink); return;
    case 0x6120: SendNak(kVtrNakUndefinedCommand, sink); return;
    default:
      ++m_unknown;
      SendNak(kVtrNakUndefinedCommand, sink);
      sink.Show(VtrField::kError, Format("What - %04x?? \n", code));
      return;
  }
}

void VtrMachine::SendTime(uint64_t nowMs, VtrSink& sink) {
  const VtrTimecode tc = TimecodeOf(Counter(nowMs));
  const uint8_t bcd[4] = {ToBcd(tc.frames), ToBcd(tc.seconds), ToBcd(tc.minutes), ToBcd(tc.hours)};
  const VtrFrame reply = MakeVtrFrame(0x70, 0x04, bcd, 4);
  sink.Reply(reply.data(), reply.size);
  sink.Show(VtrField::kTime, Format("%02d:%02d:%02d:%02d", tc.hours, tc.minutes, tc.seconds, tc.frames));
  sink.Show(VtrField::kCode, Format("%02X %02X %02X %02X", bcd[0], bcd[1], bcd[2], bcd[3]));
}

}  // namespace ondrel
