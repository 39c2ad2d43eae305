#pragma once
// A fixed-capacity byte queue for decoders whose frames straddle reads.
//
// Received bytes are appended at the back; a decoder finds its sync pattern, takes
// whole frames from the front and leaves the incomplete tail for the next chunk. The
// bytes are always contiguous, so a frame can be parsed where it lies. Nothing here
// allocates: the capacity is part of the type.
//
// Overflow rule, chosen per buffer:
//   kDropOldest  the newest bytes are kept; the oldest make room (a stream decoder
//                that would rather resync on fresh data than stall on stale bytes);
//   kRejectNew   what fits is taken and Append says how much; the rest is lost.
// Bytes that the rule throws away, and bytes a decoder discards as garbage, are
// counted in DroppedBytes(); frames a decoder rejects are counted in BadFrames().
// A decoder that would rather lose nothing parses and appends in turns with
// AppendWhatFits, which leaves what does not fit with the caller and counts none of it
// (so the counters do not depend on how the stream was cut into chunks).
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace ondrel {

enum class OverflowRule { kDropOldest, kRejectNew };

template <size_t Capacity>
class ReassemblyBuffer {
  static_assert(Capacity > 0);

 public:
  static constexpr size_t npos = static_cast<size_t>(-1);

  explicit ReassemblyBuffer(OverflowRule rule = OverflowRule::kDropOldest) : m_rule(rule) {}

  static constexpr size_t capacity() { return Capacity; }
  size_t size() const { return m_size; }
  bool empty() const { return m_size == 0; }
  bool full() const { return m_size == Capacity; }
  size_t space() const { return Capacity - m_size; }
  const uint8_t* data() const { return m_bytes.data() + m_head; }
  uint8_t operator[](size_t index) const { return m_bytes[m_head + index]; }
  std::string_view view() const { return {reinterpret_cast<const char*>(data()), m_size}; }

  // Appends by the buffer's overflow rule; returns how many of the given bytes are
  // now in the buffer.
  size_t Append(const void* bytes, size_t length) {
    const auto* in = static_cast<const uint8_t*>(bytes);
    if (length == 0) return 0;
    if (m_rule == OverflowRule::kRejectNew) {
      const size_t taken = length < space() ? length : space();
      Put(in, taken);
      m_dropped += length - taken;
      return taken;
    }
    if (length >= Capacity) {
      // Only the newest Capacity bytes can stay.
      m_dropped += m_size + (length - Capacity);
      m_head = 0;
      m_size = 0;
      Put(in + (length - Capacity), Capacity);
      return Capacity;
    }
    if (length > space()) {
      const size_t excess = length - space();
      m_dropped += excess;
      m_head += excess;
      m_size -= excess;
    }
    Put(in, length);
    return length;
  }

  // Takes as many of the given bytes as fit, whatever the rule, and returns how many;
  // the rest stays the caller's to append after the next frame is taken out.
  size_t AppendWhatFits(const void* bytes, size_t length) {
    const size_t taken = length < space() ? length : space();
    if (taken > 0) Put(static_cast<const uint8_t*>(bytes), taken);
    return taken;
  }

  // The first position at or after from where pattern starts, or npos.
  size_t Find(std::string_view pattern, size_t from = 0) const {
    if (pattern.empty() || from >= m_size || pattern.size() > m_size - from) return npos;
    const size_t pos = view().find(pattern, from);
    return pos == std::string_view::npos ? npos : pos;
  }
  size_t FindByte(uint8_t byte, size_t from = 0) const {
    if (from >= m_size) return npos;
    const void* hit = std::memchr(data() + from, byte, m_size - from);
    return hit ? static_cast<size_t>(static_cast<const uint8_t*>(hit) - data()) : npos;
  }

  // Removes count bytes from the front that the decoder used (a frame taken out).
  void Consume(size_t count) { Remove(count); }
  // Removes count bytes from the front that the decoder could not use; they count as dropped.
  void Discard(size_t count) {
    const size_t removed = Remove(count);
    m_dropped += removed;
  }
  // Copies count bytes from the front into out and removes them; false (and nothing
  // removed) when fewer are held.
  bool TakeFrame(void* out, size_t count) {
    if (count > m_size) return false;
    std::memcpy(out, data(), count);
    Remove(count);
    return true;
  }
  void Clear() {
    m_head = 0;
    m_size = 0;
  }

  void CountBadFrame() { ++m_badFrames; }
  uint64_t DroppedBytes() const { return m_dropped; }
  uint64_t BadFrames() const { return m_badFrames; }
  void ResetCounters() {
    m_dropped = 0;
    m_badFrames = 0;
  }

 private:
  // Appends count bytes that are known to fit, moving the held bytes to the front
  // first when the free room lies partly before them.
  void Put(const uint8_t* in, size_t count) {
    if (m_head + m_size + count > Capacity) {
      std::memmove(m_bytes.data(), data(), m_size);
      m_head = 0;
    }
    std::memcpy(m_bytes.data() + m_head + m_size, in, count);
    m_size += count;
  }
  size_t Remove(size_t count) {
    if (count > m_size) count = m_size;
    m_head += count;
    m_size -= count;
    if (m_size == 0) m_head = 0;
    return count;
  }

  std::array<uint8_t, Capacity> m_bytes{};
  size_t m_head = 0;
  size_t m_size = 0;
  OverflowRule m_rule;
  uint64_t m_dropped = 0;
  uint64_t m_badFrames = 0;
};

}  // namespace ondrel
