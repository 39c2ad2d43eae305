#include "geometry/keyword.h"

#include <cctype>

namespace ondrel {

int LookupKeyword(std::string_view token, std::span<const KeywordEntry> table) {
  if (token.empty()) return 0;
  for (const KeywordEntry& entry : table) {
    if (token.size() > entry.name.size()) continue;  // no name begins with a longer text
    bool same = true;
    for (size_t i = 0; i < token.size() && same; ++i) {
      same = std::tolower(static_cast<unsigned char>(token[i])) ==
             std::tolower(static_cast<unsigned char>(entry.name[i]));
    }
    if (same) return entry.code;
  }
  return 0;
}

}  // namespace ondrel
