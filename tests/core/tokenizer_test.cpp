// The tokenizer: strtok's splitting over exactly the given bytes.
#include "core/tokenizer.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace ondrel {
namespace {

std::vector<std::string> Split(std::string_view text, std::string_view delimiters) {
  std::vector<std::string> tokens;
  Tokenizer tokenizer(text, delimiters);
  std::string_view token;
  for (int guard = 0; guard < 1000 && tokenizer.Next(token); ++guard) tokens.emplace_back(token);
  return tokens;
}

TEST(Tokenizer, SplitsLikeStrtok) {
  using Tokens = std::vector<std::string>;
  struct Row {
    const char* name;
    std::string text;
    std::string delimiters;
    Tokens tokens;
  } rows[] = {
      {"one token", "abc", ",", {"abc"}},
      {"runs of delimiters count as one", "a,,b, ,c", ", ", {"a", "b", "c"}},
      {"leading and trailing delimiters give no empty tokens", ",,a,b,,", ",", {"a", "b"}},
      {"only delimiters", ", ,, ", ", ", {}},
      {"empty text", "", ",", {}},
      {"no delimiters given", "a b", "", {"a b"}},
      {"carriage return stays inside tokens", "12\r\n34\r\n", "\n", {"12\r", "34\r"}},
      {"carriage return as a delimiter", "12\r\n34\r\n", "\r\n", {"12", "34"}},
      {"a zero byte is data unless it is a delimiter", std::string("a\0b c", 5), " ", {std::string("a\0b", 3), "c"}},
      {"a zero byte as a delimiter", std::string("a\0\0b", 4), std::string("\0", 1), {"a", "b"}},
      {"8-bit bytes", "\xE9t\xE9;\xFF", ";", {"\xE9t\xE9", "\xFF"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(Split(row.text, row.delimiters), row.tokens);
  }
}

// The view ends inside a larger buffer with no terminating zero: nothing past its end is
// read, and the last token ends where the view ends.
TEST(Tokenizer, StopsAtTheEndOfTheViewWithoutATerminatingZero) {
  const char buffer[] = {'1', ' ', '2', '2', ' ', '3', '3', '3', 'X', 'Y'};
  EXPECT_EQ(Split(std::string_view(buffer, 7), " "), (std::vector<std::string>{"1", "22", "33"}));
  EXPECT_EQ(Split(std::string_view(buffer, 8), " "), (std::vector<std::string>{"1", "22", "333"}));
  EXPECT_TRUE(Split(std::string_view(buffer, 0), " ").empty());
}

TEST(Tokenizer, PositionAndRestFollowTheTokens) {
  Tokenizer tokenizer("  a  bc d", " ");
  std::string_view token;
  ASSERT_TRUE(tokenizer.Next(token));
  EXPECT_EQ(token, "a");
  EXPECT_EQ(tokenizer.Position(), 3u);
  EXPECT_EQ(tokenizer.Rest(), "  bc d");
  ASSERT_TRUE(tokenizer.Next(token));
  EXPECT_EQ(token, "bc");
  EXPECT_EQ(tokenizer.Rest(), " d");
  ASSERT_TRUE(tokenizer.Next(token));
  EXPECT_EQ(token, "d");
  EXPECT_EQ(tokenizer.Rest(), "");
  token = "kept";
  EXPECT_FALSE(tokenizer.Next(token));
  EXPECT_FALSE(tokenizer.Next(token));  // stays at the end
  EXPECT_EQ(token, "kept");             // an exhausted tokenizer leaves the token alone
}

}  // namespace
}  // namespace ondrel
