// The byte reader: each field width and byte order, and every way a read can run out.
#include "core/byte_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace ondrel {
namespace {

const uint8_t kBytes[] = {0x81, 0x02, 0x83, 0x04, 0x85, 0x06, 0x87, 0x08};

// One read of each kind at the start of kBytes, as a 64-bit value for the table.
struct FieldRow {
  const char* name;
  size_t width;
  std::function<int64_t(ByteReader&)> read;
  int64_t expected;
};

std::vector<FieldRow> FieldRows() {
  return {
      {"U8", 1, [](ByteReader& r) { return int64_t{r.U8()}; }, 0x81},
      {"S8", 1, [](ByteReader& r) { return int64_t{r.S8()}; }, -127},
      {"U16Be", 2, [](ByteReader& r) { return int64_t{r.U16Be()}; }, 0x8102},
      {"U16Le", 2, [](ByteReader& r) { return int64_t{r.U16Le()}; }, 0x0281},
      {"S16Be", 2, [](ByteReader& r) { return int64_t{r.S16Be()}; }, int16_t(0x8102)},
      {"S16Le", 2, [](ByteReader& r) { return int64_t{r.S16Le()}; }, 0x0281},
      {"U24Be", 3, [](ByteReader& r) { return int64_t{r.U24Be()}; }, 0x810283},
      {"U24Le", 3, [](ByteReader& r) { return int64_t{r.U24Le()}; }, 0x830281},
      {"S24Be", 3, [](ByteReader& r) { return int64_t{r.S24Be()}; }, 0x810283 - 0x1000000},
      {"S24Le", 3, [](ByteReader& r) { return int64_t{r.S24Le()}; }, 0x830281 - 0x1000000},
      {"U32Be", 4, [](ByteReader& r) { return int64_t{r.U32Be()}; }, 0x81028304},
      {"U32Le", 4, [](ByteReader& r) { return int64_t{r.U32Le()}; }, 0x04830281},
      {"S32Be", 4, [](ByteReader& r) { return int64_t{r.S32Be()}; }, int32_t(0x81028304)},
      {"S32Le", 4, [](ByteReader& r) { return int64_t{r.S32Le()}; }, 0x04830281},
  };
}

// Each field read from a range exactly its width, one byte short and empty: the exact
// read succeeds and ends the range; a short one gives 0, fails, and does not move.
TEST(ByteReader, EachWidthAndOrderAtEveryEdge) {
  for (const FieldRow& row : FieldRows()) {
    SCOPED_TRACE(row.name);
    {
      ByteReader exact(kBytes, row.width);
      EXPECT_EQ(row.read(exact), row.expected);
      EXPECT_TRUE(exact.Ok());
      EXPECT_EQ(exact.Position(), row.width);
      EXPECT_EQ(exact.Remaining(), 0u);
    }
    {
      ByteReader inside(kBytes, sizeof kBytes);
      EXPECT_EQ(row.read(inside), row.expected);
      EXPECT_TRUE(inside.Ok());
      EXPECT_EQ(inside.Remaining(), sizeof kBytes - row.width);
    }
    {
      ByteReader shortOne(kBytes, row.width - 1);
      EXPECT_EQ(row.read(shortOne), 0);
      EXPECT_FALSE(shortOne.Ok());
      EXPECT_EQ(shortOne.Position(), 0u);
    }
    {
      ByteReader empty(kBytes, 0);
      EXPECT_EQ(row.read(empty), 0);
      EXPECT_FALSE(empty.Ok());
    }
    {
      ByteReader null(nullptr, 100);  // no data holds no bytes, whatever length is given
      EXPECT_EQ(null.Remaining(), 0u);
      EXPECT_EQ(row.read(null), 0);
      EXPECT_FALSE(null.Ok());
    }
  }
}

// A failure sticks: once a read ran past the end, later reads that would fit give 0 too,
// so a decoder can read a whole record and check Ok() once.
TEST(ByteReader, FailureSticks) {
  ByteReader reader(kBytes, 5);
  EXPECT_EQ(reader.U32Be(), 0x81028304u);
  EXPECT_EQ(reader.U16Be(), 0u);  // one byte left: fails
  EXPECT_FALSE(reader.Ok());
  EXPECT_EQ(reader.Position(), 4u);
  EXPECT_EQ(reader.U8(), 0u);  // would fit, but the reader has failed
  EXPECT_EQ(reader.Position(), 4u);
  EXPECT_FALSE(reader.Ok());
}

TEST(ByteReader, SkipAndBytesCheckTheirLength) {
  ByteReader reader(kBytes, sizeof kBytes);
  reader.Skip(6);
  EXPECT_TRUE(reader.Ok());
  EXPECT_TRUE(reader.Has(2));
  EXPECT_FALSE(reader.Has(3));
  const uint8_t* tail = reader.Bytes(2);
  ASSERT_EQ(tail, kBytes + 6);
  EXPECT_EQ(reader.Remaining(), 0u);
  EXPECT_TRUE(reader.Ok());
  EXPECT_EQ(reader.Bytes(0), kBytes + 8);  // nothing asked, nothing missing
  EXPECT_TRUE(reader.Ok());
  EXPECT_EQ(reader.Bytes(1), nullptr);
  EXPECT_FALSE(reader.Ok());

  ByteReader skipper(kBytes, 3);
  skipper.Skip(4);
  EXPECT_FALSE(skipper.Ok());
  EXPECT_EQ(skipper.Position(), 0u);
  // A count from the wire as large as size_t allows must not wrap the position.
  ByteReader huge(kBytes, 3);
  EXPECT_EQ(huge.Bytes(std::numeric_limits<size_t>::max()), nullptr);
  EXPECT_FALSE(huge.Ok());
  EXPECT_EQ(huge.Remaining(), 3u);
}

TEST(ByteReader, SignExtend24) {
  struct Row {
    uint32_t bits;
    int32_t value;
  } rows[] = {
      {0x000000, 0},          {0x000001, 1},        {0x7FFFFF, 8388607},   {0x800000, -8388608}, {0xFFFFFF, -1},
      {0xFFFFFE, -2},         {0x800001, -8388607}, {0xAB7FFFFF, 8388607},  // bits above 23 play no part
      {0x12800000, -8388608},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << std::hex << row.bits);
    EXPECT_EQ(SignExtend24(row.bits), row.value);
  }
}

TEST(ByteReader, FloatsFromTheirBitPatterns) {
  struct Row {
    uint32_t bits;
    float value;
  } rows[] = {
      {0x00000000, 0.0f},
      {0x3F800000, 1.0f},
      {0xBF800000, -1.0f},
      {0x40490FDB, 3.14159274f},
      {0x7F7FFFFF, std::numeric_limits<float>::max()},
      {0x00000001, std::numeric_limits<float>::denorm_min()},
      {0x7F800000, std::numeric_limits<float>::infinity()},
      {0xFF800000, -std::numeric_limits<float>::infinity()},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << std::hex << row.bits);
    EXPECT_EQ(FloatFromBits(row.bits), row.value);
  }
  EXPECT_TRUE(std::signbit(FloatFromBits(0x80000000)));
  EXPECT_TRUE(std::isnan(FloatFromBits(0x7FC00000)));
  EXPECT_EQ(DoubleFromBits(0x3FF0000000000000ull), 1.0);
  EXPECT_EQ(DoubleFromBits(0xC000000000000000ull), -2.0);

  const uint8_t be[] = {0x3F, 0x80, 0x00, 0x00, 0x00, 0x00, 0x80, 0xBF};
  ByteReader reader(be, sizeof be);
  EXPECT_EQ(reader.F32Be(), 1.0f);
  EXPECT_EQ(reader.F32Le(), -1.0f);
  EXPECT_TRUE(reader.Ok());
  EXPECT_EQ(reader.F32Be(), 0.0f);
  EXPECT_FALSE(reader.Ok());
}

}  // namespace
}  // namespace ondrel
