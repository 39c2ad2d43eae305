#include "cli/json_text.h"

#include "dialog/byte_text.h"

namespace ondrel::cli {
namespace {

// Bytes written as they are: printable ASCII other than the quote and the backslash.
constexpr bool Plain(unsigned char c) { return c >= 0x20 && c < 0x7f && c != '"' && c != '\\'; }

void AppendUnicodeEscape(std::string& out, unsigned char c) {
  static constexpr char kDigits[] = "0123456789abcdef";
  const char escape[6] = {'\\', 'u', '0', '0', kDigits[c >> 4], kDigits[c & 15]};
  out.append(escape, sizeof escape);
}

// Every byte is its own character (dialog/byte_text.h). JSON keeps the line ASCII:
// characters from U+0080 up are \u00XX escapes. The readable form writes them as
// UTF-8 for the terminal. Runs of plain bytes are copied whole: a serial flood is
// mostly plain text.
std::string Quoted(std::string_view bytes, bool readable) {
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 4 + 2);
  out += '"';
  const char* const end = bytes.data() + bytes.size();
  for (const char* p = bytes.data(); p != end;) {
    const char* run = p;
    while (run != end && Plain(static_cast<unsigned char>(*run))) ++run;
    out.append(p, static_cast<size_t>(run - p));
    if (run == end) break;
    const char byte = *run;
    const unsigned char c = static_cast<unsigned char>(byte);
    p = run + 1;
    if (c == '"' || c == '\\') {
      out += '\\';
      out += byte;
    } else if (readable && (c == '\n' || c == '\r' || c == '\t')) {
      out += c == '\n' ? "\\n" : c == '\r' ? "\\r" : "\\t";
    } else if (c < 0x20 || c == 0x7f || !readable) {
      AppendUnicodeEscape(out, c);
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
