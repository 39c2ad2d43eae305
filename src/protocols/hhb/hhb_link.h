#pragma once
// The hand held box's serial protocol: status packets in, LCD and LED packets out.
//
// Every packet ends in a checksum byte that makes the XOR of all its bytes, itself
// included, 0xFF (the checksum is the NOT of the XOR of the bytes before it).
//
// Box to host, status packet, 20 bytes:
//   0  type 0x01
//   1  key matrix, 5 bytes: byte c is column c (1 to 5), bit r-1 is row r (1 to 6);
//      a clear bit is a pressed key
//   6  switch 2, 7 switch 1: bit 0 left, 1 down, 2 centre, 3 right, 4 up; clear = active
//   8  spare (kept)
//   9  analogs 1 to 8, one unsigned byte each: pot 1, pot 2, joystick 1 x, y,
//      joystick 2 x, y, two spares
//  17  encoder wheel, unsigned 16-bit big-endian
//  19  checksum
// A wrong type byte or a bad checksum drops one byte, so the parser resyncs on the
// next 0x01 that starts a good packet.
//
// Counters: every good status packet is handed on (recordsDecoded); a bad checksum is
// recordsBad; bytes skipped while looking for a packet's start are bytesDropped.
//
// Host to box:
//   LCD line, 23 bytes: 0x02, line index 0 to 3, 20 text bytes padded with spaces, checksum
//   LEDs, 6 bytes: 0x03, LED 1 to 4 each (upper-row value << 4 | lower-row value), checksum
//
// The box wants single bytes about 1 ms apart. The link does not write: it offers
// the byte that is due at a given time and the caller reports what the port took,
// so nothing here blocks or owns a clock.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "core/decoder.h"
#include "core/reassembly_buffer.h"

namespace ondrel {

// The box's inputs as the last good status packet gave them.
struct HhbInputs {
  std::array<uint8_t, 8> keySwitch;  // status bytes 1 to 8
  std::array<uint8_t, 8> analog;     // status bytes 9 to 16
  uint16_t encoder = 0;

  // Nothing pressed, no switch position active, analogs and encoder 0.
  HhbInputs() {
    keySwitch.fill(0xFF);
    analog.fill(0);
  }
  bool operator==(const HhbInputs&) const = default;
};

// The LEDs as the box shows them: each value 0 to 15 (the low four bits are sent).
struct HhbLeds {
  std::array<uint8_t, 4> upper{};  // LED 1 to 4, upper row
  std::array<uint8_t, 4> lower{};  // LED 1 to 4, lower row
  bool operator==(const HhbLeds&) const = default;
};

// The bytes of one LCD line: at most 20, printable ASCII only.
struct LcdText {
  std::array<char, 20> bytes{};
  size_t length = 0;
  std::string_view view() const { return {bytes.data(), length}; }
};

class HhbLink {
 public:
  static constexpr uint8_t kStatusType = 0x01;
  static constexpr uint8_t kLcdType = 0x02;
  static constexpr uint8_t kLedType = 0x03;
  static constexpr size_t kStatusSize = 20;
  static constexpr size_t kLcdPacketSize = 23;
  static constexpr size_t kLedPacketSize = 6;
  static constexpr int kLineCount = 4;
  static constexpr size_t kLineLength = 20;
  static constexpr size_t kQueueCapacity = 100;
  static constexpr uint64_t kByteGapUs = 1000;  // at least, between single bytes to the box
  static constexpr char kSubstitute = '?';      // for any character the LCD cannot show

  HhbLink() { Reset(); }

  // Back to the start: nothing received, inputs at rest, no line or LED state sent.
  // Bytes not yet written go, except the rest of a packet that has begun to leave,
  // so the box never sees a cut packet.
  void Reset();

  // ---- Receive ----
  using Record = HhbInputs;
  // Takes a chunk of any length (a datagram may exceed the frame buffer: it goes in
  // turns) and hands the inputs of every good status packet it completes to the sink.
  void Feed(ByteSpan bytes, RecordSink<HhbInputs> sink);
  const DecoderCounters& Counters() const { return m_counters; }
  const HhbInputs& Inputs() const { return m_inputs; }  // as the last good packet gave them
  uint8_t KeySwitchByte(int n) const;                   // status byte n, 1 to 8
  uint8_t AnalogByte(int n) const;                      // status byte n, 9 to 16
  uint16_t Encoder() const { return m_inputs.encoder; }
  size_t BufferedBytes() const { return m_frame.size(); }

  // ---- Transmit ----
  // The one rule from a line field's text to LCD bytes: a UTF-8 sequence for one
  // character, or any other single byte, is one character; printable ASCII (0x20 to
  // 0x7E) is kept and everything else becomes kSubstitute; the first 20 characters count.
  static LcdText ToLcdText(std::string_view fieldText);

  // Queues the line's packet when the line was not sent since Reset or its LCD text
  // differs from the one last queued. Returns true when a packet was queued; when the
  // queue lacks room for the whole packet nothing is queued and the line stays unsent.
  bool UpdateLcdLine(int index, std::string_view fieldText);
  bool LineSent(int index) const;
  std::string_view LcdLine(int index) const;  // the text last queued, "" when unsent

  // Asks for the LEDs to show leds: a packet is queued now if these values differ from
  // the ones last queued (or none was since Reset) and there is room, otherwise as
  // soon as room frees. Returns true when a packet was queued by this call.
  bool SetLeds(const HhbLeds& leds);
  bool LedsPending() const { return m_ledsPending; }

  // Pacing, on a clock in microseconds: a gap counted in whole milliseconds can be
  // a fraction of one. The byte due at nowUs: the oldest queued byte once kByteGapUs
  // have passed since the last one the port took; none while the queue is empty or
  // it is too soon.
  std::optional<uint8_t> DueByte(uint64_t nowUs) const;
  // The port took the byte DueByte offered at nowUs: it leaves the queue.
  void ByteTaken(uint64_t nowUs);
  // When the next byte is due (0: at once), none while the queue is empty.
  std::optional<uint64_t> NextDueUs() const;
  size_t QueuedBytes() const { return m_tx.size(); }
  // Bytes still to go of a packet that has begun to leave (0 between packets).
  size_t PacketLeft() const { return m_packetLeft; }

  // ---- Packets ----
  static uint8_t Checksum(const uint8_t* bytes, size_t count);
  static std::array<uint8_t, kLcdPacketSize> LcdPacket(int index, std::string_view lcdText);
  static std::array<uint8_t, kLedPacketSize> LedPacket(const HhbLeds& leds);
  // The box's side, for simulators and tests: the status packet that reports inputs.
  static std::array<uint8_t, kStatusSize> StatusPacket(const HhbInputs& inputs);

 private:
  void ParseFrames(RecordSink<HhbInputs> sink);
  bool QueuePacket(const uint8_t* bytes, size_t size);
  void FlushLeds();

  struct Line {
    LcdText text;
    bool sent = false;
  };

  ReassemblyBuffer<kQueueCapacity> m_frame{OverflowRule::kRejectNew};
  HhbInputs m_inputs;
  DecoderCounters m_counters;

  ReassemblyBuffer<kQueueCapacity> m_tx{OverflowRule::kRejectNew};
  size_t m_packetLeft = 0;  // bytes still to go of the packet now leaving
  std::optional<uint64_t> m_lastByteUs;
  std::array<Line, kLineCount> m_lines{};
  HhbLeds m_leds;        // wanted
  HhbLeds m_ledsQueued;  // last queued
  bool m_ledsQueuedOnce = false;
  bool m_ledsPending = false;
};

static_assert(StreamDecoder<HhbLink>);

}  // namespace ondrel
