#include "cli/json_text.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace ondrel::cli {
namespace {

// How each byte is written (dialog/byte_text.h: every byte is its own character).
// JSON keeps the line ASCII: characters from U+0080 up are \u00XX escapes. The
// readable form writes them as UTF-8 for the terminal, with the familiar \n, \r, \t;
// the C1 controls (U+0080 to U+009F) stay escapes there too, since a terminal acts on
// them (U+009B is CSI, as ESC [).
struct Table {
  std::array<std::array<char, 8>, 256> text{};  // what the byte becomes, padded
  std::array<uint8_t, 256> size{};
};

enum class Form { Json, CompactJson, Readable };

constexpr Table MakeTable(Form form) {
  const bool readable = form == Form::Readable;
  constexpr char kDigits[] = "0123456789abcdef";
  Table table;
  for (int c = 0; c < 256; ++c) {
    auto& text = table.text[static_cast<size_t>(c)];
    uint8_t size = 0;
    auto put = [&](char ch) { text[size++] = ch; };
    if (c == '"' || c == '\\') {
      put('\\');
      put(static_cast<char>(c));
    } else if (form != Form::Json && (c == '\n' || c == '\r' || c == '\t')) {
      put('\\');
      put(c == '\n' ? 'n' : c == '\r' ? 'r' : 't');
    } else if (c < 0x20 || c == 0x7f || (c >= 0x80 && (!readable || c < 0xa0))) {
      for (char ch : {'\\', 'u', '0', '0', kDigits[c >> 4], kDigits[c & 15]}) put(ch);
    } else if (c >= 0x80) {
      put(static_cast<char>(0xc0 | (c >> 6)));
      put(static_cast<char>(0x80 | (c & 0x3f)));
    } else {
      put(static_cast<char>(c));
    }
    table.size[static_cast<size_t>(c)] = size;
  }
  return table;
}

constexpr Table kJson = MakeTable(Form::Json);
constexpr Table kCompactJson = MakeTable(Form::CompactJson);
constexpr Table kReadable = MakeTable(Form::Readable);

// Every byte's text is copied whole from the table (eight bytes, of which the byte's
// own count), so a line costs a lookup and a copy per byte, without branches.
void AppendQuoted(std::string& out, std::string_view bytes, const Table& table, bool quoted = true) {
  constexpr size_t kPad = 8;  // room for the last copy's padding
  const size_t start = out.size();
  out.resize(start + 2 + bytes.size() * 6 + kPad);
  char* to = out.data() + start;
  if (quoted) *to++ = '"';
  for (const char byte : bytes) {
    const auto c = static_cast<unsigned char>(byte);
    std::memcpy(to, table.text[c].data(), kPad);
    to += table.size[c];
  }
  if (quoted) *to++ = '"';
  out.resize(static_cast<size_t>(to - out.data()));
}

}  // namespace

void AppendJsonString(std::string& out, std::string_view bytes) { AppendQuoted(out, bytes, kJson); }

void AppendCompactJsonString(std::string& out, std::string_view bytes) { AppendQuoted(out, bytes, kCompactJson); }

void AppendReadableString(std::string& out, std::string_view bytes) { AppendQuoted(out, bytes, kReadable); }

void AppendReadableText(std::string& out, std::string_view bytes) { AppendQuoted(out, bytes, kReadable, false); }

std::string JsonString(std::string_view bytes) {
  std::string out;
  AppendJsonString(out, bytes);
  return out;
}

std::string ReadableString(std::string_view bytes) {
  std::string out;
  AppendReadableString(out, bytes);
  return out;
}

}  // namespace ondrel::cli
