#include "core/format.h"

#include <gtest/gtest.h>

namespace ondrel {
namespace {

TEST(Format, TextsOfEveryLengthComeOutWhole) {
  // Around the size of the formatter's local buffer, and far past it.
  for (size_t length : {0u, 1u, 254u, 255u, 256u, 257u, 5000u}) {
    SCOPED_TRACE(length);
    const std::string text(length, 'z');
    EXPECT_EQ(Format("%s", text.c_str()), text);
    EXPECT_EQ(Format("[%s]%d", text.c_str(), 7), "[" + text + "]7");
  }
}

TEST(Format, DisplayFormatsAsPrintfGivesThem) {
  EXPECT_EQ(Format("%7.3f", 1.0), "  1.000");
  EXPECT_EQ(Format(" %+05.3f ", -0.5), " -0.500 ");
  EXPECT_EQ(Format("%8x", 0x0a000005u), " a000005");
  EXPECT_EQ(Truncated("abcdef", 3), "abc");
  EXPECT_EQ(Truncated("ab", 3), "ab");
}

}  // namespace
}  // namespace ondrel
