#include "report/terminal_text.h"

#include <cstdint>

namespace ondrel {
namespace {

// The length of the well-formed UTF-8 character at text[at] of a code point from U+00A0
// up, or 0 when there is none (a control, an ASCII byte, a stray or overlong byte).
size_t PrintableUtf8Length(std::string_view text, size_t at) {
  const auto byte = [&](size_t i) { return static_cast<uint8_t>(text[at + i]); };
  const uint8_t lead = byte(0);
  size_t length = 0;
  uint8_t low = 0x80, high = 0xBF;  // the second byte's range
  if (lead == 0xC2) {
    length = 2;
    low = 0xA0;  // C2 80 to C2 9F are the C1 controls
  } else if (lead >= 0xC3 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // overlong below
    if (lead == 0xED) high = 0x9F;  // surrogates above
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (text.size() - at < length) return 0;
  if (byte(1) < low || byte(1) > high) return 0;
  for (size_t i = 2; i < length; ++i) {
    if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
  }
  return length;
}

}  // namespace

std::string TerminalSafe(std::string_view bytes) {
  constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size());
  for (size_t at = 0; at < bytes.size();) {
    const auto byte = static_cast<uint8_t>(bytes[at]);
    if (byte >= 0x20 && byte < 0x7F) {
      out += static_cast<char>(byte);
      ++at;
    } else if (const size_t length = byte >= 0x80 ? PrintableUtf8Length(bytes, at) : 0; length > 0) {
      out.append(bytes.substr(at, length));
      at += length;
    } else {
      out += '\\';
      out += 'x';
      out += kDigits[byte >> 4];
      out += kDigits[byte & 15];
      ++at;
    }
  }
  return out;
}

}  // namespace ondrel
