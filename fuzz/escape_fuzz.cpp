// The JSON and readable escaping of any bytes: JSON lines are printable ASCII inside
// their quotes, readable text and terminal lines have no control character (C1
// neither), and byte text is valid UTF-8 of one character per byte.
#include "cli/json_text.h"
#include "dialog/byte_text.h"
#include "fuzz_support.h"
#include "report/terminal_text.h"

namespace {

size_t Utf8Characters(const std::string& text) {
  size_t count = 0;
  for (size_t i = 0; i < text.size(); ++count) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const size_t n = lead < 0x80 ? 1 : (lead & 0xe0) == 0xc0 ? 2 : 0;
    if (n == 0 || i + n > text.size()) ondrel::fuzz::Finding("not UTF-8 of one or two bytes");
    if (n == 2 && (static_cast<unsigned char>(text[i + 1]) & 0xc0) != 0x80) ondrel::fuzz::Finding("bad continuation");
    i += n;
  }
  return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  ondrel::fuzz::SeedReaches(size, size > 0, "a byte to escape");
  const std::string json = ondrel::cli::JsonString(bytes);
  if (json.size() < 2 || json.front() != '"' || json.back() != '"') ondrel::fuzz::Finding("JSON not quoted");
  for (size_t i = 1; i + 1 < json.size(); ++i) {
    const char c = json[i];
    if (c < 0x20 || c > 0x7e) ondrel::fuzz::Finding("JSON not printable ASCII");
    if (c == '\\')
      ++i;  // the escaped character, whatever it is
    else if (c == '"')
      ondrel::fuzz::Finding("unescaped quote");
  }
  const std::string readable = ondrel::cli::ReadableString(bytes);
  for (size_t i = 0; i < readable.size(); ++i) {
    const auto c = static_cast<unsigned char>(readable[i]);
    if (c < 0x20 || c == 0x7f) ondrel::fuzz::Finding("control character in readable text");
    const bool c1 = c == 0xc2 && i + 1 < readable.size() && static_cast<unsigned char>(readable[i + 1]) < 0xa0;
    if (c1) ondrel::fuzz::Finding("C1 control in readable text");
  }
  const std::string line = ondrel::TerminalSafe(bytes);
  for (size_t i = 0; i < line.size(); ++i) {
    const auto c = static_cast<unsigned char>(line[i]);
    if (c < 0x20 || c == 0x7f) ondrel::fuzz::Finding("control character in a terminal line");
    if (c >= 0x80 && c < 0xc0 && (i == 0 || static_cast<unsigned char>(line[i - 1]) < 0x80)) {
      ondrel::fuzz::Finding("a stray byte in a terminal line");
    }
    if (c == 0xc2 && i + 1 < line.size() && static_cast<unsigned char>(line[i + 1]) < 0xa0) {
      ondrel::fuzz::Finding("C1 control in a terminal line");
    }
  }
  if (Utf8Characters(ondrel::ByteTextToUtf8(bytes)) != bytes.size())
    ondrel::fuzz::Finding("not one character per byte");
  return 0;
}
