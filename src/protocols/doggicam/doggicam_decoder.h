#pragma once
// Doggicam position data: byte-stuffed packets of lens and head positions.
//
// Framing: a packet is the bytes between a start byte 0xC0 and an end byte 0xC1.
// Inside it 0x7D escapes the next byte, which is taken XOR 0x20 (0xC0, 0xC1 and 0x7D
// travel as 7D E0, 7D E1 and 7D 5D).
//
// Payload after unstuffing, multi-byte fields big-endian:
//    0  first byte (not interpreted)   10  tilt   3, signed
//    1  focus  2, unsigned             13  roll   3, signed
//    3  iris   2, unsigned             16  sled   3, signed
//    5  zoom   2, unsigned             19  (covered by the checksum only)
//    7  pan    3, signed               20  checksum 4: sum mod 2^32 of the words at 0, 4, 8, 12, 16
// The 24-bit fields count 1/2500 of a unit (raw count s x 16, position raw / 40000);
// the 16-bit fields are shown as v x 16 with a raw count of v x 256.
//
// Bad packets, counted and never decoded: a payload shorter than 24 bytes (handed on
// by its size only, so a page can say such packets arrive), one longer than the
// payload buffer, an escape right before an end or start byte, and a packet cut off by
// the next start byte. Bytes outside packets are counted as dropped.
//
// Counters: every parsed packet is handed on and counted in recordsDecoded (one that
// fails its checksum too, flagged: the page decides whether to check), and so is a short
// payload, by its size only (Decoded() false); recordsBad counts the broken packets
// above, short ones included, which are the only broken ones handed on.
#include <array>
#include <cstddef>
#include <cstdint>

#include "core/decoder.h"

namespace ondrel {

struct DoggiPacket {
  static constexpr size_t kFieldBytes = 24;

  size_t size = 0;                           // payload bytes after unstuffing
  std::array<uint8_t, kFieldBytes> bytes{};  // the first 24 of them
  uint8_t first = 0;
  uint16_t focus = 0, iris = 0, zoom = 0;         // as sent
  int32_t pan = 0, tilt = 0, roll = 0, sled = 0;  // 24-bit, sign-extended
  uint32_t checksum = 0;                          // as sent
  uint32_t computedChecksum = 0;                  // from payload bytes 0 to 19
  bool checksumOk = false;
  // False for a payload too short to decode: only its size is set.
  bool Decoded() const { return size >= kFieldBytes; }

  // Raw counts and shown values.
  static int32_t RawCount(int32_t value24) { return value24 * 16; }
  static float Position(int32_t value24) { return static_cast<float>(RawCount(value24)) / 40000.0f; }
  static int32_t Shown(uint16_t value) { return int32_t{value} * 16; }
  static int32_t RawCount16(uint16_t value) { return int32_t{value} * 256; }
};

class DoggicamDecoder {
 public:
  static constexpr uint8_t kStart = 0xC0;
  static constexpr uint8_t kEnd = 0xC1;
  static constexpr uint8_t kEscape = 0x7D;
  static constexpr uint8_t kEscapeXor = 0x20;
  static constexpr size_t kMaxPayload = 256;

  // Decodes the fields of a whole unstuffed payload of at least 24 bytes.
  static bool Parse(const uint8_t* payload, size_t size, DoggiPacket& packet);
  // Sum mod 2^32 of the five big-endian words at payload offsets 0 to 16.
  static uint32_t Checksum(const uint8_t* payload);

  using Record = DoggiPacket;
  // Every packet the chunk completes goes to the sink, in order, and every payload too
  // short to decode as a packet of its size only; a packet may straddle any number of
  // chunks.
  void Feed(ByteSpan bytes, RecordSink<DoggiPacket> sink) {
    m_counters.bytesIn += bytes.size();
    for (const uint8_t byte : bytes) {
      switch (Step(byte)) {
        case Ended::kGood: sink(static_cast<const DoggiPacket&>(m_packet)); break;
        case Ended::kShort: {
          DoggiPacket brief;
          brief.size = m_shortSize;
          sink(static_cast<const DoggiPacket&>(brief));
          break;
        }
        case Ended::kNothing: break;
      }
    }
  }
  const DecoderCounters& Counters() const { return m_counters; }
  uint64_t Escapes() const { return m_escapes; }

 private:
  enum class State { kSeek, kCollect, kEscaped };
  enum class Ended { kNothing, kGood, kShort };

  // One byte; kGood when it ended a good packet, now in m_packet, kShort when it ended
  // one too short to decode, of m_shortSize bytes.
  Ended Step(uint8_t byte);
  void Restart() {
    m_state = State::kCollect;
    m_size = 0;
  }
  void Bad() {
    ++m_counters.recordsBad;
    m_state = State::kSeek;
  }

  State m_state = State::kSeek;
  std::array<uint8_t, kMaxPayload> m_payload{};
  size_t m_size = 0;
  DoggiPacket m_packet;
  size_t m_shortSize = 0;
  DecoderCounters m_counters;
  uint64_t m_escapes = 0;
};

static_assert(StreamDecoder<DoggicamDecoder>);

}  // namespace ondrel
