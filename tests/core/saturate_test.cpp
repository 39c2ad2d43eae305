// Saturating float-to-integer conversion: no value reaches a plain cast outside the
// target's range.
#include "core/saturate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace ondrel {
namespace {

constexpr int kMax = std::numeric_limits<int>::max();
constexpr int kMin = std::numeric_limits<int>::min();

TEST(Saturate, ToIntFromDoubleAndFloat) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Row {
    double value;
    int expected;
  } rows[] = {
      {nan, 0},
      {-nan, 0},
      {inf, kMax},
      {-inf, kMin},
      {1e30, kMax},
      {-1e30, kMin},
      {0.0, 0},
      {-0.0, 0},
      {2.9, 2},  // cut toward zero, as a cast cuts
      {-2.9, -2},
      {0.999, 0},
      {-0.999, 0},
      {2147483647.0, kMax},  // just inside
      {2147483646.9, 2147483646},
      {2147483647.5, kMax},   // past max but still truncates to it
      {2147483648.0, kMax},   // just outside
      {-2147483648.0, kMin},  // just inside
      {-2147483648.9, kMin},
      {-2147483649.0, kMin},  // just outside
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.value);
    EXPECT_EQ(SaturatingCast<int>(row.value), row.expected);
    EXPECT_EQ(SaturatingInt(row.value), row.expected);
  }

  // In a float, INT_MAX rounds up to 2^31: the largest float below converts exactly.
  const float finf = std::numeric_limits<float>::infinity();
  struct FloatRow {
    float value;
    int expected;
  } floatRows[] = {
      {std::numeric_limits<float>::quiet_NaN(), 0},
      {finf, kMax},
      {-finf, kMin},
      {1e30f, kMax},
      {-1e30f, kMin},
      {2147483648.0f, kMax},
      {std::nextafter(2147483648.0f, 0.0f), 2147483520},
      {-2147483648.0f, kMin},
      {std::nextafter(-2147483648.0f, 0.0f), -2147483520},
      {std::nextafter(-2147483648.0f, -finf), kMin},
      {-7.75f, -7},
      {std::numeric_limits<float>::max(), kMax},
  };
  for (const FloatRow& row : floatRows) {
    SCOPED_TRACE(testing::Message() << row.value);
    EXPECT_EQ(SaturatingCast<int>(row.value), row.expected);
    EXPECT_EQ(SaturatingInt(row.value), row.expected);
  }
}

TEST(Saturate, OtherWidthsAndUnsigned) {
  EXPECT_EQ(SaturatingCast<uint8_t>(300.0), 255);
  EXPECT_EQ(SaturatingCast<uint8_t>(255.9), 255);
  EXPECT_EQ(SaturatingCast<uint8_t>(-1.0), 0);
  EXPECT_EQ(SaturatingCast<uint8_t>(-0.5f), 0);
  EXPECT_EQ(SaturatingCast<int16_t>(-40000.0f), -32768);
  EXPECT_EQ(SaturatingCast<int16_t>(32767.9), 32767);
  EXPECT_EQ(SaturatingCast<uint32_t>(4294967295.5), 4294967295u);
  EXPECT_EQ(SaturatingCast<uint32_t>(-1e30f), 0u);
  EXPECT_EQ(SaturatingCast<int64_t>(1e30), std::numeric_limits<int64_t>::max());
  EXPECT_EQ(SaturatingCast<int64_t>(-1e30f), std::numeric_limits<int64_t>::min());
  EXPECT_EQ(SaturatingCast<int64_t>(9.2233720368547758e18), std::numeric_limits<int64_t>::max());  // 2^63
  EXPECT_EQ(SaturatingCast<int64_t>(-9.2233720368547758e18), std::numeric_limits<int64_t>::min());
  EXPECT_EQ(SaturatingCast<uint64_t>(1.8446744073709552e19), std::numeric_limits<uint64_t>::max());  // 2^64
  EXPECT_EQ(SaturatingCast<uint64_t>(std::nan("")), 0u);
  static_assert(SaturatingCast<int>(1e30) == kMax, "usable in constant expressions");
}

}  // namespace
}  // namespace ondrel
