#pragma once
// Float-to-integer conversions for bars, counters and fields: NaN gives 0 and values
// beyond the target's range give its nearest limit, so no input reaches a plain cast
// (which is undefined outside the range). Fractions are cut toward zero, as a cast cuts.
#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>

namespace ondrel {

template <std::integral Int, std::floating_point Float>
constexpr Int SaturatingCast(Float value) {
  if (value != value) return 0;  // NaN
  // The limits as Float: max() may round up (2^31 - 1 becomes 2^31 in a float), so
  // compare with >= and return the limit itself.
  constexpr Float kMin = static_cast<Float>(std::numeric_limits<Int>::min());
  constexpr Float kMax = static_cast<Float>(std::numeric_limits<Int>::max());
  if (value <= kMin) return std::numeric_limits<Int>::min();
  if (value >= kMax) return std::numeric_limits<Int>::max();
  return static_cast<Int>(value);
}

template <std::floating_point Float>
constexpr int SaturatingInt(Float value) {
  return SaturatingCast<int>(value);
}

}  // namespace ondrel
