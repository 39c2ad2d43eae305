#pragma once
// Numbers read from text the way atoi and atof read them (leading white space, an
// optional sign, then as many digits as follow), but never undefined: out-of-range
// results saturate, and '.' is the decimal point whatever the process locale says.
#include <cstddef>
#include <optional>
#include <string_view>

namespace ondrel {

// The sign and the run of decimal digits at the start of text, in atoi's grammar.
struct LeadingDigits {
  bool negative = false;
  std::string_view digits;  // empty when the text does not start with a number
};
LeadingDigits ScanLeadingDigits(std::string_view text);

// A number read from the start of a text, and how many characters it took (white
// space before it included); used is 0 when the text does not start with a number,
// so a caller can go on reading where the number ended, as scanf does.
template <typename T>
struct NumberRead {
  T value{};
  size_t used = 0;
};
NumberRead<int> ReadInt(std::string_view text);
NumberRead<double> ReadDouble(std::string_view text);

// The whole text as one finite number, as options and parameters are given: nothing
// for an empty text, characters after the number, or a value beyond double's range.
std::optional<double> WholeNumber(std::string_view text);

// atoi: 0 when there is no number; saturates at INT_MIN and INT_MAX.
int LeadingInt(std::string_view text);
// atof: 0 when there is no number; too large gives an infinity, too small a zero.
double LeadingDouble(std::string_view text);
// A double as float32; outside float's range an infinity of its sign (a plain
// conversion would be undefined).
float ToFloat32(double value);

}  // namespace ondrel
