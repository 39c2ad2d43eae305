// The headless host's texts: every byte is one character, JSON lines stay ASCII, and
// runs of plain bytes are copied whole without changing a single output byte.
#include <gtest/gtest.h>

#include <string>

#include "cli/json_text.h"
#include "core/format.h"
#include "dialog/byte_text.h"

namespace ondrel::cli {
namespace {

// The escaping one byte at a time, as the program wrote it before it copied runs.
std::string QuotedByteByByte(std::string_view bytes, bool readable) {
  std::string out = "\"";
  for (const char byte : bytes) {
    const char32_t c = ByteCharacter(byte);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += byte;
    } else if (readable && (c == '\n' || c == '\r' || c == '\t')) {
      out += c == '\n' ? "\\n" : c == '\r' ? "\\r" : "\\t";
    } else if (c < 0x20 || c == 0x7f || (c >= 0x80 && (!readable || c < 0xa0))) {
      out += Format("\\u%04x", static_cast<unsigned>(c));
    } else {
      AppendByteCharacterUtf8(out, byte);
    }
  }
  return out + "\"";
}

TEST(CliText, EscapesAsTheTable) {
  struct Row {
    const char* name;
    std::string bytes;
    std::string json;
    std::string readable;
  };
  const std::vector<Row> rows = {
      {"empty", "", R"("")", R"("")"},
      {"plain run", "  1.000", R"("  1.000")", R"("  1.000")"},
      {"quote and backslash", "a\"b\\c", R"("a\"b\\c")", R"("a\"b\\c")"},
      {"hex line bytes", "41 \n\r a \n\r", R"("41 \u000a\u000d a \u000a\u000d")", R"("41 \n\r a \n\r")"},
      {"tab, nul, escape, delete", std::string("\t\0\x1b\x7f", 4), R"("\u0009\u0000\u001b\u007f")",
       R"("\t\u0000\u001b\u007f")"},
      {"latin-1 byte and utf-8 pair", "\xe9|\xc3\xa9", R"("\u00e9|\u00c3\u00a9")", "\"\xc3\xa9|\xc3\x83\xc2\xa9\""},
      // 0x9B is CSI: a terminal reads it as ESC [, so the readable form escapes C1 too.
      {"C1 controls",
       "\x9b"
       "2J\x85\x80\x9f\xa0",
       R"("\u009b2J\u0085\u0080\u009f\u00a0")", "\"\\u009b2J\\u0085\\u0080\\u009f\xc2\xa0\""},
      {"escape at both ends", "\x01mid\xff", R"("\u0001mid\u00ff")", "\"\\u0001mid\xc3\xbf\""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(JsonString(row.bytes), row.json);
    EXPECT_EQ(ReadableString(row.bytes), row.readable);
  }
}

TEST(CliText, EveryByteAndEveryPairReadAsOneByOne) {
  // Each byte alone, and each pair, covers every way a run can start and end.
  for (int first = 0; first < 256; ++first) {
    for (int second = -1; second < 256; ++second) {
      std::string bytes(1, static_cast<char>(first));
      if (second >= 0) bytes += static_cast<char>(second);
      ASSERT_EQ(JsonString(bytes), QuotedByteByByte(bytes, false)) << first << " " << second;
      ASSERT_EQ(ReadableString(bytes), QuotedByteByByte(bytes, true)) << first << " " << second;
    }
  }
}

}  // namespace
}  // namespace ondrel::cli
