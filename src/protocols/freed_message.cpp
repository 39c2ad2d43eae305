#include "protocols/freed_message.h"

#include <algorithm>

namespace ondrel {
namespace {

// The three bytes at offset placed in the top of a 32-bit word, so bit 23 becomes the
// sign bit: the angle and position scales are powers of two apart from this word.
int32_t TopAligned24(const std::array<uint8_t, FreedDecoder::kSize>& bytes, size_t offset) {
  const uint32_t word = (uint32_t{bytes[offset]} << 24) | (uint32_t{bytes[offset + 1]} << 16) |
                        (uint32_t{bytes[offset + 2]} << 8);
  return static_cast<int32_t>(word);
}

// Sign-extended 24-bit value (arithmetic shift of the top-aligned word).
int32_t Signed24(const std::array<uint8_t, FreedDecoder::kSize>& bytes, size_t offset) {
  return TopAligned24(bytes, offset) >> 8;
}

// 2^-23: degrees per unit of the top-aligned word (1/32768 per unit of the field).
constexpr float kDegreesPerWordUnit = 1.0f / 8388608.0f;
// Word units per metre: 64000 per metre in the field, times 256.
constexpr float kWordUnitsPerMetre = 16384000.0f;

float Angle(int32_t word) { return static_cast<float>(word) * kDegreesPerWordUnit; }
float Position(int32_t word) { return static_cast<float>(word) / kWordUnitsPerMetre; }

}  // namespace

uint8_t FreedDecoder::Checksum(const uint8_t* bytes, size_t count) {
  uint8_t sum = 0;
  for (size_t i = 0; i < count; ++i) sum = static_cast<uint8_t>(sum + bytes[i]);
  return static_cast<uint8_t>(0x40 - sum);
}

FreedMessage FreedDecoder::Parse(const std::array<uint8_t, kSize>& bytes) {
  FreedMessage message;
  message.type = bytes[0];
  message.cameraId = bytes[1];
  const int32_t panWord = TopAligned24(bytes, 2);
  const int32_t tiltWord = TopAligned24(bytes, 5);
  const int32_t rollWord = TopAligned24(bytes, 8);
  const int32_t xWord = TopAligned24(bytes, 11);
  const int32_t yWord = TopAligned24(bytes, 14);
  const int32_t zWord = TopAligned24(bytes, 17);
  message.rawPan = panWord >> 8;
  message.rawTilt = tiltWord >> 8;
  message.rawRoll = rollWord >> 8;
  message.rawX = xWord >> 8;
  message.rawY = yWord >> 8;
  message.rawZ = zWord >> 8;
  message.pan = Angle(panWord);
  message.tilt = Angle(tiltWord);
  message.roll = Angle(rollWord);
  message.x = Position(xWord);
  message.y = Position(yWord);
  message.z = Position(zWord);
  message.zoom = Signed24(bytes, 20);
  message.focus = Signed24(bytes, 23);
  message.userByte1 = bytes[26];
  message.userByte2 = bytes[27];
  message.checksumByte = bytes[28];
  message.computedChecksum = Checksum(bytes.data(), 28);
  return message;
}

bool FreedDecoder::Decode(const uint8_t* data, size_t length) {
  if (data == nullptr || length != kSize) {
    ++m_ignored;
    return false;
  }
  std::array<uint8_t, kSize> bytes;
  std::copy_n(data, kSize, bytes.begin());
  m_last = Parse(bytes);
  ++m_decoded;
  return true;
}

}  // namespace ondrel
