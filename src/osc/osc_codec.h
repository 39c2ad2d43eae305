#pragma once
// OSC 1.0 packets, read in place and written into the caller's buffer.
//
// Message: address pattern, type-tag string starting with ",", arguments in tag order.
//   Strings end with 1 to 4 zero bytes so that the next field starts at a multiple
//   of 4 counted from the start of the message. Numbers are big-endian.
//   "/hog/hardware/go" T  ->  "/hog/hardware/go" 00 00 00 00  ",T" 00 00   (24 bytes)
// Bundle: "#bundle" 00, an 8-byte time tag, then elements, each a big-endian int32
//   size followed by that many bytes, read as one message (bundles one level deep).
//
// Nothing here allocates, keeps state between calls or reads at or past the length it
// is given: every read checks the bytes that remain before it touches them.
#include <bit>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>

#include "core/byte_reader.h"
#include "core/decoder.h"

namespace ondrel {

// Reader state of one message. The pointers point into the caller's bytes and stay
// valid only while those bytes are unchanged.
struct OscMessage {
  const char* tags = nullptr;    // the tag characters after ",", zero-terminated
  const char* cursor = nullptr;  // next argument; never past start + length
  const char* start = nullptr;   // first byte, also the zero-terminated address
  uint32_t length = 0;           // message length in bytes
};

// Reader state of one bundle.
struct OscBundle {
  const char* cursor = nullptr;  // size field of the next element; never past the end
  const char* start = nullptr;   // the marker
  uint32_t bufferLength = 0;     // bytes received
  uint32_t bundleLength = 0;     // bytes the iteration stays within
};

// Parse results.
constexpr int kOscNoTypeTags = -1;        // no "," before the end
constexpr int kOscTagsUnterminated = -2;  // type-tag string runs to the end

// Writer results (negative; a non-negative result is the message length).
constexpr int kOscBadAddress = -1;  // address null or not shorter than the capacity
constexpr int kOscBadTags = -2;     // tags null or do not fit after the address
constexpr int kOscNoRoom = -3;      // an argument does not fit (or a null argument pointer)
constexpr int kOscUnknownTag = -4;  // a tag outside i f d s b h t m T F N I

uint64_t HostToNet64(uint64_t value);
uint64_t NetToHost64(uint64_t value);

// 0 when the first length bytes hold a message, else kOscNoTypeTags or
// kOscTagsUnterminated. On -1 the state is unchanged; on -2 only tags was set.
int OscParseMessage(OscMessage& message, const char* bytes, int length);
inline const char* OscAddress(const OscMessage& message) { return message.start; }

// Argument reads. An argument that the tags announce but the message does not hold
// reads as absent (nullopt) and leaves the cursor at the end of the message, so the
// arguments after it are absent too.
// (Inline: a reader is called per argument of every received message.)
std::optional<int32_t> OscNextInt32(OscMessage& message);
std::optional<float> OscNextFloat(OscMessage& message);
std::optional<double> OscNextDouble(OscMessage& message);
// The string at the cursor, or null (cursor unchanged) when it does not end before
// the end of the message.
const char* OscNextString(OscMessage& message);

// True when length >= 8 and the bytes start with the bundle marker (inline: it is
// asked of every received chunk).
inline bool OscIsBundle(const char* bytes, int length) {
  return bytes != nullptr && length >= 8 && std::memcmp(bytes, "#bundle", 8) == 0;  // the marker and its zero
}
void OscParseBundle(OscBundle& bundle, const char* bytes, int length);
// The time tag at bytes 8 to 15; 0 when the bundle is shorter than 16 bytes.
uint64_t OscBundleTimeTag(const OscBundle& bundle);
// Parses the next element into message and its OscParseMessage result into result.
// False when no element is left, and also when the next element's size field does not
// fit, its size is negative or it runs past the bundle: the iteration ends there.
bool OscNextMessage(OscBundle& bundle, OscMessage& message, int& result);

// One received datagram, read in place: the parse every datagram protocol has.
struct OscDatagram {
  bool isBundle = false;
  OscBundle bundle;                   // when isBundle: its messages come from OscNextMessage
  std::optional<OscMessage> message;  // when not a bundle: the message, if it parsed
};
OscDatagram ParseOsc(ByteSpan datagram);

// Builds one message into buffer[0, capacity): clears all capacity bytes, then writes
// the address, "," and tags (without the ","), and one argument per tag:
//   i int32_t   f double (sent as float32)   d double   h, t int64_t
//   m const char* to 4 bytes   s const char*   b int32_t count, then const void*
//   T F N I take no argument.
// Returns the message length or a negative writer result; after a negative result
// the buffer holds a partial message that must not be sent. The message, padding
// included, always lies within the capacity.
int OscWriteMessage(char* buffer, size_t capacity, const char* address, const char* tags, ...);
int OscWriteMessageV(char* buffer, size_t capacity, const char* address, const char* tags, va_list args);

namespace osc_detail {

inline uint32_t ReadBig32(const char* p) { return LoadU32Be(reinterpret_cast<const uint8_t*>(p)); }
inline uint64_t ReadBig64(const char* p) { return LoadU64Be(reinterpret_cast<const uint8_t*>(p)); }

// Takes size bytes at the cursor, or leaves the cursor at the end of the message
// (and returns null) when they are not all there.
inline const char* Take(OscMessage& message, size_t size) {
  if (message.start == nullptr) return nullptr;
  const auto used = static_cast<size_t>(message.cursor - message.start);
  const size_t remaining = used < message.length ? message.length - used : 0;
  if (remaining < size) {
    message.cursor = message.start + message.length;
    return nullptr;
  }
  const char* at = message.cursor;
  message.cursor += size;
  return at;
}

}  // namespace osc_detail

inline std::optional<int32_t> OscNextInt32(OscMessage& message) {
  const char* at = osc_detail::Take(message, 4);
  if (at == nullptr) return std::nullopt;
  return static_cast<int32_t>(osc_detail::ReadBig32(at));
}

inline std::optional<float> OscNextFloat(OscMessage& message) {
  const char* at = osc_detail::Take(message, 4);
  if (at == nullptr) return std::nullopt;
  return std::bit_cast<float>(osc_detail::ReadBig32(at));
}

inline std::optional<double> OscNextDouble(OscMessage& message) {
  const char* at = osc_detail::Take(message, 8);
  if (at == nullptr) return std::nullopt;
  return std::bit_cast<double>(osc_detail::ReadBig64(at));
}

}  // namespace ondrel
