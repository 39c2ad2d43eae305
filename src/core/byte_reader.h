#pragma once
// Reads fixed-width fields from a byte range without ever reading past its end.
//
// Every read either returns the field or, when fewer bytes remain than the field
// needs, returns 0 and marks the reader failed; the failure sticks, so a decoder may
// read a whole record and check Ok() once. Multi-byte fields are assembled with
// shifts, so the host's byte order and alignment play no part.
#include <bit>
#include <cstddef>
#include <cstdint>

#include "core/byte_cursor.h"

namespace ondrel {

// Field readers at a pointer that the caller has checked holds enough bytes.
inline uint16_t LoadU16Be(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
inline uint16_t LoadU16Le(const uint8_t* p) { return static_cast<uint16_t>(p[1] << 8 | p[0]); }
inline uint32_t LoadU24Be(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[2];
}
inline uint32_t LoadU24Le(const uint8_t* p) {
  return static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[0];
}
inline uint32_t LoadU32Be(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 |
         p[3];
}
inline uint32_t LoadU32Le(const uint8_t* p) {
  return static_cast<uint32_t>(p[3]) << 24 | static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[1]) << 8 |
         p[0];
}
inline uint64_t LoadU64Be(const uint8_t* p) { return uint64_t{LoadU32Be(p)} << 32 | LoadU32Be(p + 4); }
inline uint64_t LoadU64Le(const uint8_t* p) { return uint64_t{LoadU32Le(p + 4)} << 32 | LoadU32Le(p); }
// A 24-bit two's complement value, sign-extended to 32 bits.
inline int32_t SignExtend24(uint32_t value) {
  value &= 0xFFFFFFu;
  return static_cast<int32_t>(value ^ 0x800000u) - 0x800000;
}
inline float FloatFromBits(uint32_t bits) { return std::bit_cast<float>(bits); }
inline double DoubleFromBits(uint64_t bits) { return std::bit_cast<double>(bits); }

class ByteReader : public ByteCursor {
 public:
  ByteReader(const uint8_t* data, size_t length) : ByteCursor(data ? length : 0), m_data(data) {}

  uint8_t U8() { return Take(1) ? m_data[Position() - 1] : 0; }
  int8_t S8() { return static_cast<int8_t>(U8()); }
  uint16_t U16Be() { return Take(2) ? LoadU16Be(m_data + Position() - 2) : 0; }
  uint16_t U16Le() { return Take(2) ? LoadU16Le(m_data + Position() - 2) : 0; }
  int16_t S16Be() { return static_cast<int16_t>(U16Be()); }
  int16_t S16Le() { return static_cast<int16_t>(U16Le()); }
  uint32_t U24Be() { return Take(3) ? LoadU24Be(m_data + Position() - 3) : 0; }
  uint32_t U24Le() { return Take(3) ? LoadU24Le(m_data + Position() - 3) : 0; }
  int32_t S24Be() { return SignExtend24(U24Be()); }
  int32_t S24Le() { return SignExtend24(U24Le()); }
  uint32_t U32Be() { return Take(4) ? LoadU32Be(m_data + Position() - 4) : 0; }
  uint32_t U32Le() { return Take(4) ? LoadU32Le(m_data + Position() - 4) : 0; }
  int32_t S32Be() { return static_cast<int32_t>(U32Be()); }
  int32_t S32Le() { return static_cast<int32_t>(U32Le()); }
  float F32Be() { return FloatFromBits(U32Be()); }
  float F32Le() { return FloatFromBits(U32Le()); }
  // Skips count bytes, or fails without moving when fewer remain.
  void Skip(size_t count) { Take(count); }
  // Points at the next count bytes and moves past them; nullptr (and failed) when
  // fewer remain.
  const uint8_t* Bytes(size_t count) { return Take(count) ? m_data + Position() - count : nullptr; }

 private:
  const uint8_t* m_data;
};

}  // namespace ondrel
