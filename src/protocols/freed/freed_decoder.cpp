#include "protocols/freed/freed_decoder.h"

#include "core/byte_reader.h"

namespace ondrel {
namespace {

int32_t Signed24At(const uint8_t* bytes, size_t offset) { return SignExtend24(LoadU24Be(bytes + offset)); }

// Single precision throughout. A 24-bit field converts to float exactly, and 1/32768 is a
// power of two, so these give the same floats as the protocol's usual form (the field in
// the top of a 32-bit word, times 2^-23 or divided by 16384000).
constexpr float kDegreesPerUnit = 1.0f / 32768.0f;
constexpr float kUnitsPerMetre = 64000.0f;

}  // namespace

float FreedDecoder::AngleFromRaw(int32_t raw) { return static_cast<float>(raw) * kDegreesPerUnit; }
float FreedDecoder::PositionFromRaw(int32_t raw) { return static_cast<float>(raw) / kUnitsPerMetre; }

uint8_t FreedDecoder::Checksum(const uint8_t* bytes, size_t count) {
  uint8_t sum = 0;
  for (size_t i = 0; i < count; ++i) sum = static_cast<uint8_t>(sum + bytes[i]);
  return static_cast<uint8_t>(0x40 - sum);
}

std::optional<FreedMessage> ParseFreed(ByteSpan datagram) {
  if (datagram.size() != FreedDecoder::kSize) return std::nullopt;
  const uint8_t* bytes = datagram.data();
  FreedMessage message;
  message.type = bytes[0];
  message.cameraId = bytes[1];
  message.rawPan = Signed24At(bytes, 2);
  message.rawTilt = Signed24At(bytes, 5);
  message.rawRoll = Signed24At(bytes, 8);
  message.rawX = Signed24At(bytes, 11);
  message.rawY = Signed24At(bytes, 14);
  message.rawZ = Signed24At(bytes, 17);
  message.zoom = Signed24At(bytes, 20);
  message.focus = Signed24At(bytes, 23);
  message.pan = FreedDecoder::AngleFromRaw(message.rawPan);
  message.tilt = FreedDecoder::AngleFromRaw(message.rawTilt);
  message.roll = FreedDecoder::AngleFromRaw(message.rawRoll);
  message.x = FreedDecoder::PositionFromRaw(message.rawX);
  message.y = FreedDecoder::PositionFromRaw(message.rawY);
  message.z = FreedDecoder::PositionFromRaw(message.rawZ);
  message.userByte1 = bytes[26];
  message.userByte2 = bytes[27];
  message.checksumByte = bytes[FreedDecoder::kChecksumOffset];
  message.computedChecksum = FreedDecoder::Checksum(bytes, FreedDecoder::kChecksumOffset);
  return message;
}

}  // namespace ondrel
