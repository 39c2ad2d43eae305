#include "osc/osc_codec.h"

#include <bit>
#include <climits>
#include <cstring>

#include "core/byte_writer.h"
#include "core/numbers.h"

namespace ondrel {
namespace {

constexpr uint32_t kBundleHeader = 16;  // marker and time tag

// Strings are padded to the next multiple of 4 after their terminating zero.
constexpr size_t PaddedEnd(size_t zeroIndex) { return (zeroIndex + 4) & ~size_t{3}; }

// Bytes left between the cursor and the end of the message.
size_t Remaining(const OscMessage& message) {
  const auto used = static_cast<size_t>(message.cursor - message.start);
  return used < message.length ? message.length - used : 0;
}

}  // namespace

uint64_t HostToNet64(uint64_t value) {
  if constexpr (std::endian::native == std::endian::little) return __builtin_bswap64(value);
  return value;
}

uint64_t NetToHost64(uint64_t value) { return HostToNet64(value); }

int OscParseMessage(OscMessage& message, const char* bytes, int length) {
  if (bytes == nullptr || length <= 0) return kOscNoTypeTags;
  const auto size = static_cast<size_t>(length);
  const void* addressEnd = std::memchr(bytes, '\0', size);
  if (addressEnd == nullptr) return kOscNoTypeTags;
  size_t i = static_cast<size_t>(static_cast<const char*>(addressEnd) - bytes);
  // The usual layout: zero bytes up to the next multiple of 4, then the comma.
  const size_t padded = PaddedEnd(i);
  bool usual = padded < size && bytes[padded] == ',';
  for (size_t k = i + 1; usual && k < padded; ++k) usual = bytes[k] == '\0';
  if (usual) {
    i = padded;
  } else {
    while (i < size && bytes[i] != ',') ++i;
  }
  if (i == size) return kOscNoTypeTags;
  message.tags = bytes + i + 1;
  while (i < size && bytes[i] != '\0') ++i;
  if (i == size) return kOscTagsUnterminated;
  // The padding of the last string may be missing; the cursor then sits at the end.
  const size_t argsAt = PaddedEnd(i) < size ? PaddedEnd(i) : size;
  message.cursor = bytes + argsAt;
  message.start = bytes;
  message.length = static_cast<uint32_t>(length);
  return 0;
}

const char* OscNextString(OscMessage& message) {
  if (message.start == nullptr) return nullptr;
  const size_t remaining = Remaining(message);
  const void* zero = std::memchr(message.cursor, '\0', remaining);
  if (zero == nullptr) return nullptr;
  const char* text = message.cursor;
  const auto n = static_cast<size_t>(static_cast<const char*>(zero) - text);
  const size_t step = PaddedEnd(n);
  message.cursor += step < remaining ? step : remaining;
  return text;
}

void OscParseBundle(OscBundle& bundle, const char* bytes, int length) {
  const uint32_t size = bytes != nullptr && length > 0 ? static_cast<uint32_t>(length) : 0;
  bundle.start = bytes;
  bundle.cursor = bytes + (size < kBundleHeader ? size : kBundleHeader);
  bundle.bufferLength = size;
  bundle.bundleLength = size;
}

uint64_t OscBundleTimeTag(const OscBundle& bundle) {
  if (bundle.start == nullptr || bundle.bufferLength < kBundleHeader) return 0;
  return osc_detail::ReadBig64(bundle.start + 8);
}

OscDatagram ParseOsc(ByteSpan datagram) {
  OscDatagram out;
  // A datagram is at most 65535 bytes; anything beyond int is no OSC packet.
  if (datagram.size() > static_cast<size_t>(INT_MAX)) return out;
  const char* bytes = reinterpret_cast<const char*>(datagram.data());
  const int length = static_cast<int>(datagram.size());
  if (OscIsBundle(bytes, length)) {
    out.isBundle = true;
    OscParseBundle(out.bundle, bytes, length);
    return out;
  }
  OscMessage message;
  if (OscParseMessage(message, bytes, length) == 0) out.message = message;
  return out;
}

bool OscNextMessage(OscBundle& bundle, OscMessage& message, int& result) {
  if (bundle.start == nullptr) return false;
  const auto used = static_cast<uint32_t>(bundle.cursor - bundle.start);
  if (used >= bundle.bundleLength) return false;
  const uint32_t remaining = bundle.bundleLength - used;
  if (remaining < 4) return false;
  const auto size = static_cast<int32_t>(osc_detail::ReadBig32(bundle.cursor));
  // A negative size, or one past the bundle, cannot be trusted to lead to the next
  // element: the iteration ends rather than guess.
  if (size < 0 || static_cast<uint32_t>(size) > remaining - 4) return false;
  result = OscParseMessage(message, bundle.cursor + 4, size);
  bundle.cursor += 4 + static_cast<uint32_t>(size);
  return true;
}

int OscWriteMessage(char* buffer, size_t capacity, const char* address, const char* tags, ...) {
  va_list args;
  va_start(args, tags);
  const int written = OscWriteMessageV(buffer, capacity, address, tags, args);
  va_end(args);
  return written;
}

int OscWriteMessageV(char* buffer, size_t capacity, const char* address, const char* tags, va_list args) {
  if (buffer == nullptr) return kOscBadAddress;
  std::memset(buffer, 0, capacity);
  // Lengths are returned as int: a larger buffer is used only up to INT_MAX bytes.
  const size_t room = capacity < size_t{INT_MAX} ? capacity : size_t{INT_MAX};
  if (address == nullptr) return kOscBadAddress;
  const size_t a = strnlen(address, room);
  if (a >= room) return kOscBadAddress;
  std::memcpy(buffer, address, a);
  const size_t p = PaddedEnd(a);
  if (tags == nullptr) return kOscBadTags;
  const size_t t = strnlen(tags, room);
  if (p + 1 + t >= room || PaddedEnd(p + 1 + t) > room) return kOscBadTags;
  buffer[p] = ',';
  std::memcpy(buffer + p + 1, tags, t);
  // Every field below is a multiple of 4 bytes long, so the writer stays aligned.
  ByteWriter out(buffer, room);
  out.Skip(PaddedEnd(p + 1 + t));
  for (size_t k = 0; k < t; ++k) {
    switch (tags[k]) {
      case 'i': out.U32Be(static_cast<uint32_t>(va_arg(args, int32_t))); break;
      case 'f': out.F32Be(ToFloat32(va_arg(args, double))); break;
      case 'd': out.F64Be(va_arg(args, double)); break;
      case 'h':
      case 't': out.U64Be(static_cast<uint64_t>(va_arg(args, int64_t))); break;
      case 'm': {
        const char* bytes = va_arg(args, const char*);
        if (bytes == nullptr) return kOscNoRoom;
        out.Bytes(bytes, 4);
        break;
      }
      case 's': {
        const char* text = va_arg(args, const char*);
        if (text == nullptr) return kOscNoRoom;
        const size_t n = strnlen(text, out.Remaining());
        out.Bytes(text, n);
        out.Zeros(PaddedEnd(n) - n);  // at least the terminating zero
        break;
      }
      case 'b': {
        const auto n = static_cast<uint32_t>(va_arg(args, int32_t));
        const void* bytes = va_arg(args, const void*);
        if (bytes == nullptr && n != 0) return kOscNoRoom;
        out.U32Be(n);
        out.Bytes(bytes, n);
        out.Zeros((4 - n % 4) % 4);
        break;
      }
      case 'T':
      case 'F':
      case 'N':
      case 'I': break;
      default: return kOscUnknownTag;
    }
    if (!out.Ok()) return kOscNoRoom;
  }
  return static_cast<int>(out.Position());
}

}  // namespace ondrel
