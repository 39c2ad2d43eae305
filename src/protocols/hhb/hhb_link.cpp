#include "protocols/hhb/hhb_link.h"

#include <algorithm>

#include "core/byte_reader.h"
#include "core/byte_writer.h"

namespace ondrel {
namespace {

size_t PacketSizeForType(uint8_t type) {
  return type == HhbLink::kLedType ? HhbLink::kLedPacketSize : HhbLink::kLcdPacketSize;
}

// The length of the UTF-8 sequence that starts at text[at], or 0 when none does.
size_t Utf8SequenceLength(std::string_view text, size_t at) {
  const auto lead = static_cast<uint8_t>(text[at]);
  size_t length = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
  } else {
    return 0;
  }
  if (text.size() - at < length) return 0;
  for (size_t i = 1; i < length; ++i) {
    if ((static_cast<uint8_t>(text[at + i]) & 0xC0) != 0x80) return 0;
  }
  return length;
}

}  // namespace

void HhbLink::Reset() {
  m_frame.Clear();
  m_frame.ResetCounters();
  m_inputs = HhbInputs{};
  m_counters = {};

  // Keep only the rest of a packet that has begun to leave.
  std::array<uint8_t, kQueueCapacity> rest{};
  const size_t keep = std::min(m_packetLeft, m_tx.size());
  std::copy_n(m_tx.data(), keep, rest.begin());
  m_tx.Clear();
  m_tx.Append(rest.data(), keep);
  m_packetLeft = keep;

  m_lines = {};
  m_leds = {};
  m_ledsQueued = {};
  m_ledsQueuedOnce = false;
  m_ledsPending = false;
}

// ---- Receive ----

void HhbLink::Feed(ByteSpan bytes, RecordSink<HhbInputs> sink) {
  m_counters.bytesIn += bytes.size();
  while (!bytes.empty()) {
    // After a parse at most 19 bytes wait, so every turn takes at least 81; what does
    // not fit waits for the next turn and counts as nothing dropped.
    bytes = bytes.subspan(m_frame.AppendWhatFits(bytes.data(), bytes.size()));
    ParseFrames(sink);
  }
  m_counters.recordsBad = m_frame.BadFrames();
  m_counters.bytesDropped = m_frame.DroppedBytes();
}

void HhbLink::ParseFrames(RecordSink<HhbInputs> sink) {
  while (!m_frame.empty()) {
    if (m_frame[0] != kStatusType) {
      m_frame.Discard(1);
      continue;
    }
    if (m_frame.size() < kStatusSize) return;  // the rest comes with a later chunk
    if (Checksum(m_frame.data(), kStatusSize - 1) != m_frame[kStatusSize - 1]) {
      m_frame.CountBadFrame();
      m_frame.Discard(1);
      continue;
    }
    const uint8_t* packet = m_frame.data();
    std::copy_n(packet + 1, m_inputs.keySwitch.size(), m_inputs.keySwitch.begin());
    std::copy_n(packet + 9, m_inputs.analog.size(), m_inputs.analog.begin());
    m_inputs.encoder = LoadU16Be(packet + 17);
    ++m_counters.recordsDecoded;
    m_frame.Consume(kStatusSize);
    sink(m_inputs);
  }
}

uint8_t HhbLink::KeySwitchByte(int n) const {
  return n >= 1 && n <= 8 ? m_inputs.keySwitch[static_cast<size_t>(n - 1)] : 0xFF;
}

uint8_t HhbLink::AnalogByte(int n) const { return n >= 9 && n <= 16 ? m_inputs.analog[static_cast<size_t>(n - 9)] : 0; }

// ---- Transmit ----

LcdText HhbLink::ToLcdText(std::string_view fieldText) {
  LcdText out;
  size_t at = 0;
  while (at < fieldText.size() && out.length < kLineLength) {
    const char c = fieldText[at];
    const size_t sequence = Utf8SequenceLength(fieldText, at);
    if (sequence > 0) {
      out.bytes[out.length++] = kSubstitute;
      at += sequence;
      continue;
    }
    out.bytes[out.length++] = (c >= 0x20 && c <= 0x7E) ? c : kSubstitute;
    ++at;
  }
  return out;
}

bool HhbLink::UpdateLcdLine(int index, std::string_view fieldText) {
  if (index < 0 || index >= kLineCount) return false;
  Line& line = m_lines[static_cast<size_t>(index)];
  const LcdText text = ToLcdText(fieldText);
  if (line.sent && line.text.view() == text.view()) return false;
  const auto packet = LcdPacket(index, text.view());
  if (!QueuePacket(packet.data(), packet.size())) return false;
  line.text = text;
  line.sent = true;
  return true;
}

bool HhbLink::LineSent(int index) const {
  return index >= 0 && index < kLineCount && m_lines[static_cast<size_t>(index)].sent;
}

std::string_view HhbLink::LcdLine(int index) const {
  if (!LineSent(index)) return {};
  return m_lines[static_cast<size_t>(index)].text.view();
}

bool HhbLink::SetLeds(const HhbLeds& leds) {
  m_leds = leds;
  m_ledsPending = !(m_ledsQueuedOnce && m_ledsQueued == leds);
  const bool wasPending = m_ledsPending;
  FlushLeds();
  return wasPending && !m_ledsPending;
}

void HhbLink::FlushLeds() {
  if (!m_ledsPending) return;
  const auto packet = LedPacket(m_leds);
  if (!QueuePacket(packet.data(), packet.size())) return;
  m_ledsQueued = m_leds;
  m_ledsQueuedOnce = true;
  m_ledsPending = false;
}

bool HhbLink::QueuePacket(const uint8_t* bytes, size_t size) {
  if (m_tx.space() < size) return false;
  m_tx.Append(bytes, size);
  return true;
}

std::optional<uint8_t> HhbLink::DueByte(uint64_t nowUs) const {
  if (m_tx.empty()) return std::nullopt;
  if (m_lastByteUs && nowUs < *m_lastByteUs + kByteGapUs) return std::nullopt;
  return m_tx[0];
}

void HhbLink::ByteTaken(uint64_t nowUs) {
  if (m_tx.empty()) return;
  if (m_packetLeft == 0) m_packetLeft = PacketSizeForType(m_tx[0]);
  m_tx.Consume(1);
  --m_packetLeft;
  m_lastByteUs = nowUs;
  FlushLeds();  // room may have freed for a waiting LED packet
}

std::optional<uint64_t> HhbLink::NextDueUs() const {
  if (m_tx.empty()) return std::nullopt;
  return m_lastByteUs ? *m_lastByteUs + kByteGapUs : 0;
}

// ---- Packets ----

uint8_t HhbLink::Checksum(const uint8_t* bytes, size_t count) {
  uint8_t x = 0;
  for (size_t i = 0; i < count; ++i) x ^= bytes[i];
  return static_cast<uint8_t>(~x);
}

std::array<uint8_t, HhbLink::kLcdPacketSize> HhbLink::LcdPacket(int index, std::string_view lcdText) {
  std::array<uint8_t, kLcdPacketSize> packet{};
  packet[0] = kLcdType;
  packet[1] = static_cast<uint8_t>(index);
  std::fill(packet.begin() + 2, packet.begin() + 2 + kLineLength, uint8_t{' '});
  const size_t count = std::min(lcdText.size(), kLineLength);
  std::copy_n(lcdText.begin(), count, packet.begin() + 2);
  packet[kLcdPacketSize - 1] = Checksum(packet.data(), kLcdPacketSize - 1);
  return packet;
}

std::array<uint8_t, HhbLink::kLedPacketSize> HhbLink::LedPacket(const HhbLeds& leds) {
  std::array<uint8_t, kLedPacketSize> packet{};
  packet[0] = kLedType;
  for (size_t i = 0; i < 4; ++i) {
    packet[1 + i] = static_cast<uint8_t>(((leds.upper[i] & 0x0F) << 4) | (leds.lower[i] & 0x0F));
  }
  packet[kLedPacketSize - 1] = Checksum(packet.data(), kLedPacketSize - 1);
  return packet;
}

std::array<uint8_t, HhbLink::kStatusSize> HhbLink::StatusPacket(const HhbInputs& inputs) {
  std::array<uint8_t, kStatusSize> packet{};
  packet[0] = kStatusType;
  std::copy(inputs.keySwitch.begin(), inputs.keySwitch.end(), packet.begin() + 1);
  std::copy(inputs.analog.begin(), inputs.analog.end(), packet.begin() + 9);
  StoreU16Be(packet.data() + 17, inputs.encoder);
  packet[kStatusSize - 1] = Checksum(packet.data(), kStatusSize - 1);
  return packet;
}

}  // namespace ondrel
