#pragma once
// Builds FreeD D1 messages from values, so tests read as angles and metres rather
// than bytes. Test code only.
#include <array>
#include <cmath>
#include <cstdint>
#include <string>

namespace ondrel::test {

struct FreedValues {
  uint8_t type = 0xD1;
  uint8_t cameraId = 1;
  double pan = 0, tilt = 0, roll = 0;  // degrees
  double x = 0, y = 0, z = 0;          // metres
  int32_t zoom = 0, focus = 0;
  uint8_t userByte1 = 0, userByte2 = 0;
};

using FreedBytes = std::array<uint8_t, 29>;

// Writes the low 24 bits of value, most significant byte first.
inline void PutBig24(FreedBytes& bytes, size_t offset, int32_t value) {
  const uint32_t bits = static_cast<uint32_t>(value);
  bytes[offset] = static_cast<uint8_t>(bits >> 16);
  bytes[offset + 1] = static_cast<uint8_t>(bits >> 8);
  bytes[offset + 2] = static_cast<uint8_t>(bits);
}

// 0x40 minus the sum of bytes 0 to 27, into byte 28.
inline void SetFreedChecksum(FreedBytes& bytes) {
  uint8_t sum = 0;
  for (size_t i = 0; i < 28; ++i) sum = static_cast<uint8_t>(sum + bytes[i]);
  bytes[28] = static_cast<uint8_t>(0x40 - sum);
}

// Angles in 1/32768 degree and positions in 1/64000 m, rounded to the nearest unit.
inline FreedBytes EncodeFreed(const FreedValues& v) {
  FreedBytes bytes{};
  bytes[0] = v.type;
  bytes[1] = v.cameraId;
  PutBig24(bytes, 2, static_cast<int32_t>(std::lround(v.pan * 32768.0)));
  PutBig24(bytes, 5, static_cast<int32_t>(std::lround(v.tilt * 32768.0)));
  PutBig24(bytes, 8, static_cast<int32_t>(std::lround(v.roll * 32768.0)));
  PutBig24(bytes, 11, static_cast<int32_t>(std::lround(v.x * 64000.0)));
  PutBig24(bytes, 14, static_cast<int32_t>(std::lround(v.y * 64000.0)));
  PutBig24(bytes, 17, static_cast<int32_t>(std::lround(v.z * 64000.0)));
  PutBig24(bytes, 20, v.zoom);
  PutBig24(bytes, 23, v.focus);
  bytes[26] = v.userByte1;
  bytes[27] = v.userByte2;
  SetFreedChecksum(bytes);
  return bytes;
}

inline std::string AsChunk(const FreedBytes& bytes) {
  return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

inline std::string FreedChunk(const FreedValues& v) { return AsChunk(EncodeFreed(v)); }

}  // namespace ondrel::test
