#include "core/numbers.h"

#include <cfloat>
#include <charconv>
#include <climits>
#include <cmath>
#include <limits>
#include <system_error>

namespace ondrel {
namespace {

// The C locale's white space, which atoi skips; the process locale plays no part.
bool IsCSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

size_t SkipSpace(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && IsCSpace(text[i])) ++i;
  return i;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The decimal order of a number that from_chars matched: at least 0 when its magnitude
// is 1 or more, negative below. Only its sign matters, which tells an overflow from an
// underflow whatever the mantissa's zeros and the exponent's sign say on their own
// ("0.000...1" with hundreds of zeros underflows; "1000...0e-10" may overflow).
long long DecimalOrder(std::string_view number) {
  size_t i = 0;
  if (i < number.size() && number[i] == '-') ++i;
  long long order = -1;  // 1 to 9 is order 0
  bool significant = false;
  for (; i < number.size() && IsDigit(number[i]); ++i) {
    significant = significant || number[i] != '0';
    if (significant) ++order;
  }
  if (i < number.size() && number[i] == '.') {
    for (++i; i < number.size() && IsDigit(number[i]); ++i) {
      if (significant) continue;
      if (number[i] != '0') significant = true;
      --order;
    }
  }
  if (!significant) return -1;
  long long exponent = 0;
  if (i < number.size() && (number[i] == 'e' || number[i] == 'E')) {
    ++i;
    bool negative = false;
    if (i < number.size() && (number[i] == '+' || number[i] == '-')) negative = number[i++] == '-';
    constexpr long long kCap = 1'000'000'000'000LL;  // far beyond any double, far inside long long
    for (; i < number.size() && IsDigit(number[i]); ++i) {
      if (exponent < kCap) exponent = exponent * 10 + (number[i] - '0');
    }
    if (negative) exponent = -exponent;
  }
  return order + exponent;
}

}  // namespace

LeadingDigits ScanLeadingDigits(std::string_view text) {
  LeadingDigits scanned;
  size_t i = SkipSpace(text);
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) scanned.negative = text[i++] == '-';
  const size_t first = i;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
  scanned.digits = text.substr(first, i - first);
  return scanned;
}

NumberRead<int> ReadInt(std::string_view text) {
  const LeadingDigits scanned = ScanLeadingDigits(text);
  if (scanned.digits.empty()) return {};
  constexpr long long kLimit = static_cast<long long>(INT_MAX) + 1;  // the magnitude of INT_MIN
  long long value = 0;
  for (char digit : scanned.digits) {
    value = value * 10 + (digit - '0');
    if (value > kLimit) value = kLimit;
  }
  if (scanned.negative) value = -value;
  if (value > INT_MAX) value = INT_MAX;
  return {static_cast<int>(value), static_cast<size_t>(scanned.digits.data() + scanned.digits.size() - text.data())};
}

int LeadingInt(std::string_view text) { return ReadInt(text).value; }

NumberRead<double> ReadDouble(std::string_view text) {
  size_t i = SkipSpace(text);
  // from_chars takes a '-' but not a '+'.
  if (i < text.size() && text[i] == '+' && (i + 1 >= text.size() || text[i + 1] != '-')) ++i;
  const char* first = text.data() + i;
  const char* last = text.data() + text.size();
  double value = 0.0;
  const auto [end, ec] = std::from_chars(first, last, value);
  if (ec == std::errc::result_out_of_range) {
    // Too large becomes infinity and too small zero, as atof gives.
    const std::string_view matched(first, static_cast<size_t>(end - first));
    const bool tiny = DecimalOrder(matched) < 0;
    const bool negative = !matched.empty() && matched.front() == '-';
    const size_t used = static_cast<size_t>(end - text.data());
    return {tiny ? (negative ? -0.0 : 0.0) : (negative ? -HUGE_VAL : HUGE_VAL), used};
  }
  if (ec != std::errc()) return {};
  return {value, static_cast<size_t>(end - text.data())};
}

double LeadingDouble(std::string_view text) { return ReadDouble(text).value; }

float ToFloat32(double value) {
  if (std::isnan(value)) return std::numeric_limits<float>::quiet_NaN();
  if (value > FLT_MAX) return std::numeric_limits<float>::infinity();
  if (value < -FLT_MAX) return -std::numeric_limits<float>::infinity();
  return static_cast<float>(value);
}

std::optional<double> WholeNumber(std::string_view text) {
  const NumberRead<double> read = ReadDouble(text);
  if (read.used == 0 || read.used != text.size() || !std::isfinite(read.value)) return std::nullopt;
  return read.value;
}

}  // namespace ondrel
