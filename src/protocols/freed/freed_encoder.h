#pragma once
// Builds FreeD D1 messages from values: tests read as angles and metres rather than
// bytes, and a signal generator can send what it means. The layout is the decoder's
// (freed_decoder.h).
#include <array>
#include <cmath>
#include <cstdint>
#include <string>

#include "core/byte_writer.h"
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
  ByteWriter w(bytes.data(), bytes.size());
  w.U8(v.type);
  w.U8(v.cameraId);
  for (double angle : {v.pan, v.tilt, v.roll}) w.U24Be(static_cast<uint32_t>(FreedUnits(angle, 32768.0)));
  for (double position : {v.x, v.y, v.z}) w.U24Be(static_cast<uint32_t>(FreedUnits(position, 64000.0)));
  w.U24Be(static_cast<uint32_t>(v.zoom));
  w.U24Be(static_cast<uint32_t>(v.focus));
  w.U8(v.userByte1);
  w.U8(v.userByte2);
  SetFreedChecksum(bytes);
  return bytes;
}

inline std::string AsChunk(const FreedBytes& bytes) {
  return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

inline std::string FreedChunk(const FreedValues& v) { return AsChunk(EncodeFreed(v)); }

}  // namespace ondrel
