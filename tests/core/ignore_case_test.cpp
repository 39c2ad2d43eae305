// Comparison that ignores the case of ASCII letters and of nothing else.
#include "core/ignore_case.h"

#include <gtest/gtest.h>

#include <string_view>

namespace ondrel {
namespace {

TEST(IgnoreCase, EqualsAndStartsWith) {
  using namespace std::string_view_literals;
  struct Row {
    std::string_view text;
    std::string_view other;
    bool equal;       // EqualsIgnoringCase(text, other)
    bool startsWith;  // StartsWithIgnoringCase(text, other)
  } rows[] = {
      {"Free D", "free d", true, true},
      {"OSC OUT", "Osc Out", true, true},
      {"", "", true, true},
      {"Realsense D435", "REALSENSE", false, true},
      {"Real", "Realsense", false, false},  // shorter than the prefix
      {"AZaz", "azAZ", true, true},
      {"@[`{", "`{@[", false, false},            // neighbours of the letters do not fold
      {"\xC9t\xC9", "\xE9T\xE9", false, false},  // Latin-1 letters compare as they are
      {"a\0b"sv, "A\0B"sv, true, true},          // a zero byte is a byte like any other
      {"a\0b"sv, "A"sv, false, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << '"' << row.text << "\" \"" << row.other << '"');
    EXPECT_EQ(EqualsIgnoringCase(row.text, row.other), row.equal);
    EXPECT_EQ(EqualsIgnoringCase(row.other, row.text), row.equal);
    EXPECT_EQ(StartsWithIgnoringCase(row.text, row.other), row.startsWith);
  }
}

}  // namespace
}  // namespace ondrel
