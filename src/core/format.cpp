#include "core/format.h"

#include <cstdio>

namespace ondrel {

std::string FormatV(const char* format, va_list args) {
  if (format == nullptr) return {};
  // Display texts are short: one pass into a local buffer serves almost every call;
  // a longer result is formatted again into a string of the exact size.
  char local[256];
  va_list retry;
  va_copy(retry, args);
  const int needed = std::vsnprintf(local, sizeof local, format, args);
  if (needed <= 0) {
    va_end(retry);
    return {};
  }
  if (static_cast<size_t>(needed) < sizeof local) {
    va_end(retry);
    return std::string(local, static_cast<size_t>(needed));
  }
  std::string out(static_cast<size_t>(needed), '\0');
  std::vsnprintf(out.data(), out.size() + 1, format, retry);
  va_end(retry);
  return out;
}

std::string Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string out = FormatV(format, args);
  va_end(args);
  return out;
}

std::string Truncated(std::string text, size_t maxChars) {
  if (text.size() > maxChars) text.resize(maxChars);
  return text;
}

}  // namespace ondrel
