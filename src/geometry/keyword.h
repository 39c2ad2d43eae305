#pragma once
// Keyword tables for text records: a token names the first entry whose name begins
// with it, compared without case ("e" finds the first name starting with E).
#include <span>
#include <string_view>

namespace ondrel {

struct KeywordEntry {
  int code;
  std::string_view name;  // at most 31 characters
};

// 0 for an absent token (nullptr data with no size is absent, as is an empty token)
// and for a token that begins no name, so an unknown keyword reads as the table's
// first. A token longer than a name never matches it.
int LookupKeyword(std::string_view token, std::span<const KeywordEntry> table);

}  // namespace ondrel
