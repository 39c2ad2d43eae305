#pragma once
// Writes fixed-width fields: the stores that match byte_reader.h's loads.
//
// Three ways in, one set of stores behind them:
// - StoreU16Be and its kin write at a pointer that the caller has checked has room.
// - ByteWriter writes into a fixed buffer and never past its end: a field that does
//   not fit is not written at all, and the writer is marked failed; the failure
//   sticks (later fields are not written either), so an encoder may write a whole
//   record and check Ok() once.
// - ByteAppender appends to a growing std::string or std::vector<uint8_t>; it cannot
//   run out, and Rewrite() gives a ByteWriter over what it has already written (for a
//   length known only at the end).
// Multi-byte fields are taken apart with shifts, so the host's byte order and alignment
// play no part. A 24-bit store writes the low 24 bits of its value (a negative int32_t
// cast to uint32_t gives the 24-bit two's complement).
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/byte_cursor.h"

namespace ondrel {

namespace byte_order {
// The low Width bytes of v, most significant first.
template <size_t Width, class T>
constexpr void StoreBe(uint8_t* p, T v) {
  for (size_t i = 0; i < Width; ++i) p[i] = static_cast<uint8_t>(v >> (8 * (Width - 1 - i)));
}
// The low Width bytes of v, least significant first.
template <size_t Width, class T>
constexpr void StoreLe(uint8_t* p, T v) {
  for (size_t i = 0; i < Width; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
}  // namespace byte_order

inline void StoreU16Be(uint8_t* p, uint16_t v) { byte_order::StoreBe<2>(p, v); }
inline void StoreU16Le(uint8_t* p, uint16_t v) { byte_order::StoreLe<2>(p, v); }
inline void StoreU24Be(uint8_t* p, uint32_t v) { byte_order::StoreBe<3>(p, v); }
inline void StoreU24Le(uint8_t* p, uint32_t v) { byte_order::StoreLe<3>(p, v); }
inline void StoreU32Be(uint8_t* p, uint32_t v) { byte_order::StoreBe<4>(p, v); }
inline void StoreU32Le(uint8_t* p, uint32_t v) { byte_order::StoreLe<4>(p, v); }
inline void StoreU64Be(uint8_t* p, uint64_t v) { byte_order::StoreBe<8>(p, v); }
inline void StoreU64Le(uint8_t* p, uint64_t v) { byte_order::StoreLe<8>(p, v); }
inline uint32_t FloatBits(float value) { return std::bit_cast<uint32_t>(value); }
inline uint64_t DoubleBits(double value) { return std::bit_cast<uint64_t>(value); }

// The field stores of ByteWriter and ByteAppender, each as one call of the derived
// class's Put(bytes, count), which writes all count bytes or none.
template <class Derived>
class ByteStores {
 public:
  void U8(uint8_t v) { Put(&v, 1); }
  void U16Be(uint16_t v) { Store<2>(v, StoreU16Be); }
  void U16Le(uint16_t v) { Store<2>(v, StoreU16Le); }
  void U24Be(uint32_t v) { Store<3>(v, StoreU24Be); }
  void U24Le(uint32_t v) { Store<3>(v, StoreU24Le); }
  void U32Be(uint32_t v) { Store<4>(v, StoreU32Be); }
  void U32Le(uint32_t v) { Store<4>(v, StoreU32Le); }
  void U64Be(uint64_t v) { Store<8>(v, StoreU64Be); }
  void U64Le(uint64_t v) { Store<8>(v, StoreU64Le); }
  void F32Be(float v) { U32Be(FloatBits(v)); }
  void F32Le(float v) { U32Le(FloatBits(v)); }
  void F64Be(double v) { U64Be(DoubleBits(v)); }
  void F64Le(double v) { U64Le(DoubleBits(v)); }
  // count bytes from data (nullptr only with count 0).
  void Bytes(const void* data, size_t count) { Put(static_cast<const uint8_t*>(data), count); }
  // count zero bytes, as one field: all of them or none.
  void Zeros(size_t count) { static_cast<Derived*>(this)->PutZeros(count); }

 private:
  template <size_t N, class T>
  void Store(T v, void (*store)(uint8_t*, T)) {
    uint8_t bytes[N];
    store(bytes, v);
    Put(bytes, N);
  }
  void Put(const uint8_t* bytes, size_t count) { static_cast<Derived*>(this)->Put(bytes, count); }
};

class ByteWriter : public ByteCursor, public ByteStores<ByteWriter> {
 public:
  ByteWriter(uint8_t* data, size_t capacity) : ByteCursor(data ? capacity : 0), m_data(data) {}
  ByteWriter(char* data, size_t capacity) : ByteWriter(reinterpret_cast<uint8_t*>(data), capacity) {}

  // Moves past count bytes, leaving them as they are; fails without moving when
  // fewer remain.
  void Skip(size_t count) { Take(count); }

 private:
  friend class ByteStores<ByteWriter>;
  void Put(const uint8_t* bytes, size_t count) {
    if (Take(count) && count != 0) std::memcpy(m_data + Position() - count, bytes, count);
  }
  void PutZeros(size_t count) {
    if (Take(count) && count != 0) std::memset(m_data + Position() - count, 0, count);
  }

  uint8_t* m_data;
};

// Out is std::string or std::vector<uint8_t>.
template <class Out>
class ByteAppender : public ByteStores<ByteAppender<Out>> {
 public:
  explicit ByteAppender(Out& out) : m_out(out) {}

  // Bytes in the output, including those it held before this appender.
  size_t Position() const { return m_out.size(); }
  // A writer over the bytes already written from position at to the end.
  ByteWriter Rewrite(size_t at) {
    return at <= m_out.size() ? ByteWriter(reinterpret_cast<uint8_t*>(m_out.data()) + at, m_out.size() - at)
                              : ByteWriter(static_cast<uint8_t*>(nullptr), 0);
  }

 private:
  friend class ByteStores<ByteAppender<Out>>;
  void Put(const uint8_t* bytes, size_t count) { m_out.insert(m_out.end(), bytes, bytes + count); }
  void PutZeros(size_t count) { m_out.resize(m_out.size() + count); }

  Out& m_out;
};

}  // namespace ondrel
