#pragma once
// The benchmarks feed the streams the generators make, so each one measures what a
// user would send with ondrel-cli --generate: a camera head on the move, not one
// message again and again.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "generate/generator.h"

namespace ondrel::bench {

// Messages 0 to count - 1 of the named generator at its defaults.
inline std::vector<std::string> GeneratedMessages(std::string_view name, size_t count) {
  std::string error;
  const auto values = ResolveGeneratorValues(name, {}, 0, error);
  std::vector<std::string> messages;
  if (!values) return messages;
  const auto generator = MakeGenerator(name, *values);
  messages.reserve(count);
  for (size_t n = 0; n < count; ++n) messages.push_back(generator->Message(n));
  return messages;
}

}  // namespace ondrel::bench
