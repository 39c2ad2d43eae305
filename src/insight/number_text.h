#pragma once
// Numbers for files and streams other programs read: '.' as the decimal point whatever
// the process locale says (the C library's printf follows it, and Qt sets it from the
// environment), and the shortest text that reads back to the same double.
#include <charconv>
#include <cmath>
#include <string>

namespace ondrel {

// The shortest text that reads back to value; "nan", "inf" or "-inf" when not finite.
// A value that a single-precision float holds exactly (most decoders convert in single
// precision) is written as that float's shortest text: "-123.456", not
// "-123.45600128173828".
inline void AppendNumber(std::string& out, double value) {
  char buffer[32];
  const float single = static_cast<float>(value);
  const bool isSingle = std::isfinite(value) && static_cast<double>(single) == value;
  const auto result = isSingle ? std::to_chars(buffer, buffer + sizeof buffer, single)
                               : std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, result.ptr);
}

// value with digits decimals (for figures a person reads: rates, milliseconds).
inline void AppendFixed(std::string& out, double value, int digits) {
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, digits);
  if (result.ec != std::errc()) {
    AppendNumber(out, value);
    return;
  }
  out.append(buffer, result.ptr);
}

// JSON has no NaN or infinity: those are null.
inline void AppendJsonNumber(std::string& out, double value) {
  if (std::isfinite(value)) {
    AppendNumber(out, value);
  } else {
    out.append("null");
  }
}

}  // namespace ondrel
