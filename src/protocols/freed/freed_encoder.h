#pragma once
// Builds FreeD D1 messages from values: tests read as angles and metres rather than
// bytes, and a signal generator can send what it means. The layout is the decoder's
// (freed_decoder.h).
#include <array>
#include <cmath>
#include <cstdint>
#include <string>

#include "core/saturate.h"
#include "protocols/freed/freed_decoder.h"

namespace ondrel {

struct FreedValues {
  uint8_t type = 0xD1;
  uint8_t cameraId = 1;
  double pan = 0, tilt = 0, roll = 0;  // degrees
  double x = 0, y = 0, z = 0;          // metres
  int32_t zoom = 0, focus = 0;         // the low 24 bits are sent
  uint8_t userByte1 = 0, userByte2 = 0;
};

using FreedBytes = std::array<uint8_t, FreedDecoder::kSize>;

// Writes the low 24 bits of value, most significant byte first.
inline void PutBig24(FreedBytes& bytes, size_t offset, int32_t value) {
  const uint32_t bits = static_cast<uint32_t>(value);
  bytes[offset] = static_cast<uint8_t>(bits >> 16);
  bytes[offset + 1] = static_cast<uint8_t>(bits >> 8);
  bytes[offset + 2] = static_cast<uint8_t>(bits);
}

// The checksum of bytes 0 to 27, into byte 28.
inline void SetFreedChecksum(FreedBytes& bytes) {
  bytes[FreedDecoder::kChecksumOffset] = FreedDecoder::Checksum(bytes.data(), FreedDecoder::kChecksumOffset);
}

// A value in the field's units, rounded to the nearest; out-of-range values (NaN
// included) never reach a plain cast, and the low 24 bits are sent as for zoom and focus.
inline int32_t FreedUnits(double value, double unitsPerValue) {
  return SaturatingCast<int32_t>(std::round(value * unitsPerValue));
}

// Angles in 1/32768 degree and positions in 1/64000 m.
inline FreedBytes EncodeFreed(const FreedValues& v) {
  FreedBytes bytes{};
  bytes[0] = v.type;
  bytes[1] = v.cameraId;
  PutBig24(bytes, 2, FreedUnits(v.pan, 32768.0));
  PutBig24(bytes, 5, FreedUnits(v.tilt, 32768.0));
  PutBig24(bytes, 8, FreedUnits(v.roll, 32768.0));
  PutBig24(bytes, 11, FreedUnits(v.x, 64000.0));
  PutBig24(bytes, 14, FreedUnits(v.y, 64000.0));
  PutBig24(bytes, 17, FreedUnits(v.z, 64000.0));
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

}  // namespace ondrel
