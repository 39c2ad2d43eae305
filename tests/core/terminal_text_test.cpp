// Text for a terminal: no control character a terminal acts on (C0, DEL, C1 raw or as
// UTF-8) gets through, and a well-formed UTF-8 name passes unchanged.
#include "report/terminal_text.h"

#include <gtest/gtest.h>

#include <string>

namespace ondrel {
namespace {

// True when text is valid UTF-8 and holds no C0, DEL or C1 character.
bool SafeForATerminal(const std::string& text) {
  for (size_t at = 0; at < text.size();) {
    const auto lead = static_cast<unsigned char>(text[at]);
    if (lead < 0x20 || lead == 0x7f) return false;
    const size_t length = lead < 0x80                   ? 1
                          : lead >= 0xc2 && lead < 0xe0 ? 2
                          : lead >= 0xe0 && lead < 0xf0 ? 3
                          : lead >= 0xf0 && lead < 0xf5 ? 4
                                                        : 0;
    if (length == 0 || at + length > text.size()) return false;
    char32_t code = length == 1 ? lead : lead & (0x7f >> length);
    for (size_t i = 1; i < length; ++i) {
      const auto next = static_cast<unsigned char>(text[at + i]);
      if ((next & 0xc0) != 0x80) return false;
      code = code << 6 | (next & 0x3f);
    }
    if (code >= 0x80 && code < 0xa0) return false;
    at += length;
  }
  return true;
}

TEST(TerminalSafe, ControlsAndStrayBytesAreEscapedAndUtf8NamesPass) {
  struct Row {
    const char* name;
    std::string bytes;
    std::string shown;
  };
  const std::vector<Row> rows = {
      {"plain", "freed.pcapng", "freed.pcapng"},
      {"escape sequence and forged line", "a\x1b[2J\nforged", "a\\x1b[2J\\x0aforged"},
      {"delete and nul", std::string("\x7f\0", 2), "\\x7f\\x00"},
      {"CSI as one byte",
       "\x9b"
       "2J",
       "\\x9b2J"},
      {"CSI as UTF-8",
       "\xc2\x9b"
       "2J",
       "\\xc2\\x9b2J"},
      {"every C1 byte's neighbours", "\x80\x9f\xa0", "\\x80\\x9f\\xa0"},
      {"UTF-8 names", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xa5 \xc2\xa0",
       "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xa5 \xc2\xa0"},
      {"a Latin-1 byte alone", "caf\xe9", "caf\\xe9"},
      {"a character cut off", "\xe2\x82", "\\xe2\\x82"},
      {"overlong and surrogate", "\xe0\x80\x9b\xed\xa0\x80", "\\xe0\\x80\\x9b\\xed\\xa0\\x80"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(TerminalSafe(row.bytes), row.shown);
  }
}

TEST(TerminalSafe, EveryByteAndPairAndTripleIsSafe) {
  // Triples starting at every byte reach every lead with every second byte.
  for (int first = 0; first < 256; ++first) {
    for (int second = -1; second < 256; ++second) {
      for (int third : {-1, 0x80, 0x9b, 0xbf, 0x41}) {
        std::string bytes(1, static_cast<char>(first));
        if (second >= 0) bytes += static_cast<char>(second);
        if (third >= 0) bytes += static_cast<char>(third);
        ASSERT_TRUE(SafeForATerminal(TerminalSafe(bytes))) << first << " " << second << " " << third;
      }
    }
  }
}

}  // namespace
}  // namespace ondrel
