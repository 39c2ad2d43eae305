#include "cli/json_text.h"

#include "core/format.h"
#include "dialog/byte_text.h"

namespace ondrel::cli {
namespace {

// Every byte is its own character (dialog/byte_text.h). JSON keeps the line ASCII:
// characters from U+0080 up are \u00XX escapes. The readable form writes them as
// UTF-8 for the terminal.
std::string Quoted(std::string_view bytes, bool readable) {
  std::string out;
  out.reserve(bytes.size() + 2);
  out += '"';
  for (const char byte : bytes) {
    const char32_t c = ByteCharacter(byte);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += byte;
    } else if (readable && (c == '\n' || c == '\r' || c == '\t')) {
      out += c == '\n' ? "\\n" : c == '\r' ? "\\r" : "\\t";
    } else if (c < 0x20 || c == 0x7f || (c >= 0x80 && !readable)) {
      out += Format("\\u%04x", static_cast<unsigned>(c));
    } else {
      AppendByteCharacterUtf8(out, byte);
    }
  }
  out += '"';
  return out;
}

}  // namespace

std::string JsonString(std::string_view bytes) { return Quoted(bytes, false); }

std::string ReadableString(std::string_view bytes) { return Quoted(bytes, true); }

}  // namespace ondrel::cli
