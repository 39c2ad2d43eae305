#include "cli/json_text.h"

#include <array>

#include <cstdint>

namespace ondrel::cli {
namespace {

// How each byte is written (dialog/byte_text.h: every byte is its own character).
// JSON keeps the line ASCII: characters from U+0080 up are \u00XX escapes. The
// readable form writes them as UTF-8 for the terminal, with the familiar \n, \r, \t.
enum class Kind : uint8_t { Plain, Backslashed, Named, Unicode, Utf8 };

struct Table {
  std::array<Kind, 256> kind{};
  std::array<uint8_t, 256> size{};  // characters written for the byte
};

constexpr Table MakeTable(bool readable) {
  Table table;
  for (int c = 0; c < 256; ++c) {
    Kind kind = Kind::Plain;
    if (c == '"' || c == '\\') {
      kind = Kind::Backslashed;
    } else if (readable && (c == '\n' || c == '\r' || c == '\t')) {
      kind = Kind::Named;
    } else if (c < 0x20 || c == 0x7f || (c >= 0x80 && !readable)) {
      kind = Kind::Unicode;
    } else if (c >= 0x80) {
      kind = Kind::Utf8;
    }
    table.kind[static_cast<size_t>(c)] = kind;
    table.size[static_cast<size_t>(c)] =
        kind == Kind::Plain ? 1 : kind == Kind::Unicode ? 6 : 2;  // Backslashed, Named, Utf8: 2
  }
  return table;
}

constexpr Table kJson = MakeTable(false);
constexpr Table kReadable = MakeTable(true);

// Two passes: the exact size first, then every byte written in place. Runs of plain
// bytes are copied whole: a serial flood is mostly plain text.
void AppendQuoted(std::string& out, std::string_view bytes, const Table& table) {
  static constexpr char kDigits[] = "0123456789abcdef";
  size_t size = 2;
  for (const char byte : bytes) size += table.size[static_cast<unsigned char>(byte)];
  const size_t start = out.size();
  out.resize(start + size);
  char* to = out.data() + start;
  *to++ = '"';
  const char* const end = bytes.data() + bytes.size();
  for (const char* p = bytes.data(); p != end;) {
    const char* run = p;
    while (run != end && table.kind[static_cast<unsigned char>(*run)] == Kind::Plain) ++run;
    for (; p != run; ++p) *to++ = *p;
    if (run == end) break;
    const unsigned char c = static_cast<unsigned char>(*p++);
    switch (table.kind[c]) {
      case Kind::Plain:
        break;
      case Kind::Backslashed:
        *to++ = '\\';
        *to++ = static_cast<char>(c);
        break;
      case Kind::Named:
        *to++ = '\\';
        *to++ = c == '\n' ? 'n' : c == '\r' ? 'r' : 't';
        break;
      case Kind::Unicode:
        *to++ = '\\';
        *to++ = 'u';
        *to++ = '0';
        *to++ = '0';
        *to++ = kDigits[c >> 4];
        *to++ = kDigits[c & 15];
        break;
      case Kind::Utf8:
        *to++ = static_cast<char>(0xc0 | (c >> 6));
        *to++ = static_cast<char>(0x80 | (c & 0x3f));
        break;
    }
  }
  *to = '"';
}

}  // namespace

void AppendJsonString(std::string& out, std::string_view bytes) { AppendQuoted(out, bytes, kJson); }

void AppendReadableString(std::string& out, std::string_view bytes) { AppendQuoted(out, bytes, kReadable); }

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
