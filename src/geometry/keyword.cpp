#include "geometry/keyword.h"

#include "core/ignore_case.h"

namespace ondrel {

int LookupKeyword(std::string_view token, std::span<const KeywordEntry> table) {
  if (token.empty()) return 0;
  for (const KeywordEntry& entry : table) {
    if (StartsWithIgnoringCase(entry.name, token)) return entry.code;
  }
  return 0;
}

}  // namespace ondrel
