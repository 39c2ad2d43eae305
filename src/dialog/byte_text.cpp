#include "dialog/byte_text.h"

namespace ondrel {

void AppendByteCharacterUtf8(std::string& out, char byte) {
  const char32_t c = ByteCharacter(byte);
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else {
    out += static_cast<char>(0xc0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3f));
  }
}

std::string ByteTextToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (const char byte : bytes) AppendByteCharacterUtf8(out, byte);
  return out;
}

}  // namespace ondrel
