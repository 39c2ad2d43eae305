#include "core/numbers.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>

namespace ondrel {
namespace {

TEST(Numbers, LeadingIntReadsAsAtoiAndSaturates) {
  struct Row {
    const char* text;
    int value;
  } rows[] = {
      {"12", 12},          {"  -2x", -2},           {"+7", 7},          {"abc", 0},
      {"", 0},             {"\t\n 42", 42},         {"- 5", 0},         {"0012", 12},
      {"2147483647", INT_MAX}, {"99999999999999999999", INT_MAX}, {"-2147483648", INT_MIN},
      {"-99999999999999999999", INT_MIN},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(LeadingInt(row.text), row.value);
  }
}

TEST(Numbers, LeadingDoubleReadsAsAtofWithAPointDecimal) {
  struct Row {
    const char* text;
    double value;
  } rows[] = {
      {"3.1415", 3.1415}, {" -1.5e2z", -150.0}, {"+0.25", 0.25}, {"x1", 0.0},
      {"", 0.0},          {"1e-400", 0.0},      {"0x10", 0.0},   {"7,5", 7.0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_DOUBLE_EQ(LeadingDouble(row.text), row.value);
  }
  EXPECT_TRUE(std::isinf(LeadingDouble("1e400")));
  EXPECT_LT(LeadingDouble("-1e400"), 0.0);
}

TEST(Numbers, ScanFindsTheSignAndTheDigitRun) {
  const LeadingDigits scanned = ScanLeadingDigits("  -0070000 rest");
  EXPECT_TRUE(scanned.negative);
  EXPECT_EQ(scanned.digits, "0070000");
  EXPECT_TRUE(ScanLeadingDigits("port").digits.empty());
}

TEST(Numbers, Float32OutsideItsRangeIsAnInfinityOfItsSign) {
  EXPECT_EQ(ToFloat32(1.0), 1.0f);
  EXPECT_TRUE(std::isinf(ToFloat32(1e300)) && ToFloat32(1e300) > 0);
  EXPECT_TRUE(std::isinf(ToFloat32(-1e300)) && ToFloat32(-1e300) < 0);
  EXPECT_TRUE(std::isnan(ToFloat32(std::nan(""))));
}

}  // namespace
}  // namespace ondrel
