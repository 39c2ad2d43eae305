#pragma once
// One checked printf-style formatter for every display text: the compiler checks
// each format against its arguments, and the result grows to fit, so no input can
// overrun a fixed buffer.
#include <cstdarg>
#include <string>

#if defined(__GNUC__)
#define ONDREL_PRINTF(fmtIndex, firstArg) __attribute__((format(printf, fmtIndex, firstArg)))
#else
#define ONDREL_PRINTF(fmtIndex, firstArg)
#endif

namespace ondrel {

std::string Format(const char* format, ...) ONDREL_PRINTF(1, 2);
std::string FormatV(const char* format, va_list args);

// Cuts text to at most maxChars characters (the limits the displays give their texts).
std::string Truncated(std::string text, size_t maxChars);

}  // namespace ondrel
