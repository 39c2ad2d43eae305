#pragma once
// Stream time and the sweeps the generators share.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

#include "generate/generator.h"

namespace ondrel::generate_detail {

// Seconds into the stream at message n.
inline double StreamSeconds(uint64_t n, const GeneratorValues& values) {
  return static_cast<double>(n) / values.Rate();
}

// sin of the sweep's phase at message n: 0 at the start, 1 a quarter period in.
inline double SweepSine(uint64_t n, const GeneratorValues& values, double phase = 0) {
  return std::sin(2 * std::numbers::pi * StreamSeconds(n, values) / values.Get("period") + phase);
}

inline int ClampInt(double value, int low, int high) {
  return static_cast<int>(std::clamp(std::round(value), static_cast<double>(low), static_cast<double>(high)));
}

}  // namespace ondrel::generate_detail
