#pragma once
// Text comparison that ignores the case of ASCII letters: page labels, option values,
// keywords and device names typed or sent in any case.
//
// Only A-Z and a-z fold. Every other byte compares as it is: a text is a byte string
// (a byte from 0x80 up is one Latin-1 character), and a match must not depend on the
// locale the process happens to run in.
#include <cstddef>
#include <string_view>

namespace ondrel {

constexpr char FoldAsciiCase(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

constexpr bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (FoldAsciiCase(a[i]) != FoldAsciiCase(b[i])) return false;
  }
  return true;
}

constexpr bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && EqualsIgnoringCase(text.substr(0, prefix.size()), prefix);
}

}  // namespace ondrel
