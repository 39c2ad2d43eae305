#include "core/numbers.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace ondrel {
namespace {

TEST(Numbers, LeadingIntReadsAsAtoiAndSaturates) {
  struct Row {
    const char* text;
    int value;
  } rows[] = {
      {"12", 12},
      {"  -2x", -2},
      {"+7", 7},
      {"abc", 0},
      {"", 0},
      {"\t\n 42", 42},
      {"- 5", 0},
      {"0012", 12},
      {"2147483647", INT_MAX},
      {"99999999999999999999", INT_MAX},
      {"-2147483648", INT_MIN},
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

// A reader says how far it read, so a caller can go on where the number ended (as
// scanf does); used is 0 whenever no number starts the text, signs and points alone
// included.
TEST(Numbers, ReadIntStopsAfterItsDigits) {
  struct Row {
    std::string text;
    int value;
    size_t used;
  } rows[] = {
      {"  12abc", 12, 4},
      {"-", 0, 0},
      {"+", 0, 0},
      {" x", 0, 0},
      {"", 0, 0},
      {"-7", -7, 2},
      {"+0", 0, 2},
      {"\r\n3\r", 3, 3},
      {"1.5", 1, 1},
      {"- 5", 0, 0},
      {"99999999999999999999z", INT_MAX, 20},
      {std::string("5\0"
                   "6",
                   3),
       5, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::PrintToString(row.text));
    const NumberRead<int> read = ReadInt(row.text);
    EXPECT_EQ(read.value, row.value);
    EXPECT_EQ(read.used, row.used);
  }
}

TEST(Numbers, WholeNumberTakesOnlyATextThatIsOneFiniteNumber) {
  struct Row {
    const char* text;
    std::optional<double> expected;
  };
  const std::vector<Row> rows = {
      {"25", 25.0},
      {"0.5", 0.5},
      {"-12.25", -12.25},
      {"1e3", 1000.0},
      {"", std::nullopt},
      {"5s", std::nullopt},
      {"1.2.3", std::nullopt},
      {"abc", std::nullopt},
      {"1e400", std::nullopt},
      {"inf", std::nullopt},
      {"nan", std::nullopt},
      {"-", std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(WholeNumber(row.text), row.expected);
  }
}

TEST(Numbers, ReadDoubleStopsWhereTheNumberEnds) {
  const std::string tinyByZeros = "0." + std::string(400, '0') + "1";
  const std::string hugeByDigits = "1" + std::string(400, '0') + "e-10";
  const double inf = HUGE_VAL;
  struct Row {
    std::string text;
    double value;
    size_t used;
  } rows[] = {
      {"  12abc", 12.0, 4},
      {"-", 0.0, 0},
      {"+", 0.0, 0},
      {"+.5e", 0.5, 3},
      {"1e", 1.0, 1},
      {"1e+", 1.0, 1},
      {" x", 0.0, 0},
      {".", 0.0, 0},
      {".e1", 0.0, 0},
      {"+-5", 0.0, 0},
      {"-.25x", -0.25, 4},
      {"1.5E+3x", 1500.0, 6},
      {"7,5", 7.0, 1},
      {"0x10", 0.0, 1},
      {"1e400", inf, 5},
      {"-1e400", -inf, 6},
      {"1e-400", 0.0, 6},
      {"-1e-400", -0.0, 7},
      // The order of a number decides over- or underflow, not the exponent's sign alone.
      {tinyByZeros, 0.0, tinyByZeros.size()},
      {hugeByDigits, inf, hugeByDigits.size()},
      {"1e99999999999999999999999", inf, 25},
      {"1e-99999999999999999999999", 0.0, 26},
      {std::string("2.5\0"
                   "1",
                   5),
       2.5, 3},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text.size() > 40 ? row.text.substr(0, 40) + "..." : testing::PrintToString(row.text));
    const NumberRead<double> read = ReadDouble(row.text);
    EXPECT_EQ(read.value, row.value);
    EXPECT_EQ(std::signbit(read.value), std::signbit(row.value));
    EXPECT_EQ(read.used, row.used);
  }
}

// A number at the very end of a view into a larger buffer is read without looking past
// the view: no terminating zero is needed.
TEST(Numbers, ReadersStopAtTheEndOfTheView) {
  const char buffer[] = "123456";
  EXPECT_EQ(ReadInt(std::string_view(buffer, 3)).value, 123);
  EXPECT_EQ(ReadInt(std::string_view(buffer, 3)).used, 3u);
  EXPECT_EQ(ReadDouble(std::string_view(buffer, 2)).value, 12.0);
  EXPECT_EQ(ReadDouble(std::string_view(buffer, 2)).used, 2u);
}

}  // namespace
}  // namespace ondrel
