// The byte writer: each field width and byte order to the byte, into a fixed buffer
// and onto a growing one, and every way a fixed buffer can run out.
#include "core/byte_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace ondrel {
namespace {

enum class Field { U8, U16Be, U16Le, U24Be, U24Le, U32Be, U32Le, U64Be, U64Le, F32Be, F32Le, F64Be, F64Le };

struct StoreRow {
  const char* name;
  Field field;
  uint64_t value;  // the integer fields
  double real;     // the float fields
  std::vector<uint8_t> bytes;
};

const std::vector<StoreRow>& StoreRows() {
  static const std::vector<StoreRow> rows = {
      {"U8", Field::U8, 0x81, 0, {0x81}},
      {"U16Be", Field::U16Be, 0x8102, 0, {0x81, 0x02}},
      {"U16Le", Field::U16Le, 0x8102, 0, {0x02, 0x81}},
      {"U24Be", Field::U24Be, 0x810283, 0, {0x81, 0x02, 0x83}},
      {"U24Le", Field::U24Le, 0x810283, 0, {0x83, 0x02, 0x81}},
      {"U24Be bits above 23 dropped", Field::U24Be, 0xAB810283, 0, {0x81, 0x02, 0x83}},
      {"U24Be of -2", Field::U24Be, static_cast<uint32_t>(int32_t{-2}), 0, {0xFF, 0xFF, 0xFE}},
      {"U24Le of -8388608", Field::U24Le, static_cast<uint32_t>(int32_t{-8388608}), 0, {0x00, 0x00, 0x80}},
      {"U32Be", Field::U32Be, 0x81028304, 0, {0x81, 0x02, 0x83, 0x04}},
      {"U32Le", Field::U32Le, 0x81028304, 0, {0x04, 0x83, 0x02, 0x81}},
      {"U64Be", Field::U64Be, 0x8102830485068708, 0, {0x81, 0x02, 0x83, 0x04, 0x85, 0x06, 0x87, 0x08}},
      {"U64Le", Field::U64Le, 0x8102830485068708, 0, {0x08, 0x87, 0x06, 0x85, 0x04, 0x83, 0x02, 0x81}},
      {"F32Be 1", Field::F32Be, 0, 1.0, {0x3F, 0x80, 0x00, 0x00}},
      {"F32Le -1", Field::F32Le, 0, -1.0, {0x00, 0x00, 0x80, 0xBF}},
      {"F32Be pi", Field::F32Be, 0, 3.14159274, {0x40, 0x49, 0x0F, 0xDB}},
      {"F32Le -0", Field::F32Le, 0, -0.0, {0x00, 0x00, 0x00, 0x80}},
      {"F32Be infinity", Field::F32Be, 0, std::numeric_limits<double>::infinity(), {0x7F, 0x80, 0x00, 0x00}},
      {"F64Be 1", Field::F64Be, 0, 1.0, {0x3F, 0xF0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
      {"F64Le -2", Field::F64Le, 0, -2.0, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC0}},
  };
  return rows;
}

template <class Writer>
void WriteField(Writer& w, const StoreRow& row) {
  switch (row.field) {
    case Field::U8: w.U8(static_cast<uint8_t>(row.value)); break;
    case Field::U16Be: w.U16Be(static_cast<uint16_t>(row.value)); break;
    case Field::U16Le: w.U16Le(static_cast<uint16_t>(row.value)); break;
    case Field::U24Be: w.U24Be(static_cast<uint32_t>(row.value)); break;
    case Field::U24Le: w.U24Le(static_cast<uint32_t>(row.value)); break;
    case Field::U32Be: w.U32Be(static_cast<uint32_t>(row.value)); break;
    case Field::U32Le: w.U32Le(static_cast<uint32_t>(row.value)); break;
    case Field::U64Be: w.U64Be(row.value); break;
    case Field::U64Le: w.U64Le(row.value); break;
    case Field::F32Be: w.F32Be(static_cast<float>(row.real)); break;
    case Field::F32Le: w.F32Le(static_cast<float>(row.real)); break;
    case Field::F64Be: w.F64Be(row.real); break;
    case Field::F64Le: w.F64Le(row.real); break;
  }
}

constexpr uint8_t kUntouched = 0xEE;

// Each field into a larger buffer, one exactly its width and one a byte short: the
// bytes are exact and nothing around them moves; a field that does not fit writes
// nothing, fails and does not move the position.
TEST(ByteWriter, EachWidthAndOrderByteExactAtEveryEdge) {
  for (const StoreRow& row : StoreRows()) {
    SCOPED_TRACE(row.name);
    const size_t width = row.bytes.size();
    {
      std::vector<uint8_t> buffer(width + 4, kUntouched);
      ByteWriter w(buffer.data() + 2, width + 2);
      WriteField(w, row);
      EXPECT_TRUE(w.Ok());
      EXPECT_EQ(w.Position(), width);
      EXPECT_EQ(w.Remaining(), 2u);
      std::vector<uint8_t> expected(width + 4, kUntouched);
      std::copy(row.bytes.begin(), row.bytes.end(), expected.begin() + 2);
      EXPECT_EQ(buffer, expected);
    }
    {
      std::vector<uint8_t> exact(width, kUntouched);
      ByteWriter w(exact.data(), width);
      WriteField(w, row);
      EXPECT_TRUE(w.Ok());
      EXPECT_EQ(w.Remaining(), 0u);
      EXPECT_EQ(exact, row.bytes);
    }
    {
      std::vector<uint8_t> shortOne(width, kUntouched);
      ByteWriter w(shortOne.data(), width - 1);
      WriteField(w, row);
      EXPECT_FALSE(w.Ok());
      EXPECT_EQ(w.Position(), 0u);
      EXPECT_EQ(shortOne, std::vector<uint8_t>(width, kUntouched));
    }
    {
      ByteWriter null(static_cast<uint8_t*>(nullptr), 100);  // no buffer has no room, whatever capacity is given
      EXPECT_EQ(null.Remaining(), 0u);
      WriteField(null, row);
      EXPECT_FALSE(null.Ok());
    }
  }
}

// The same bytes appended after what a growing string or vector already holds.
TEST(ByteAppender, EachWidthAndOrderByteExactOnStringAndVector) {
  for (const StoreRow& row : StoreRows()) {
    SCOPED_TRACE(row.name);
    std::string text = "ab";
    ByteAppender toText(text);
    WriteField(toText, row);
    EXPECT_EQ(toText.Position(), 2 + row.bytes.size());
    EXPECT_EQ(text, "ab" + std::string(row.bytes.begin(), row.bytes.end()));

    std::vector<uint8_t> bytes = {0x01};
    ByteAppender toBytes(bytes);
    WriteField(toBytes, row);
    std::vector<uint8_t> expected = {0x01};
    expected.insert(expected.end(), row.bytes.begin(), row.bytes.end());
    EXPECT_EQ(bytes, expected);
  }
}

TEST(ByteWriter, StoresAtAPointer) {
  uint8_t bytes[14] = {};
  StoreU16Be(bytes, 0x0102);
  StoreU24Le(bytes + 2, 0x030405);
  StoreU32Be(bytes + 5, 0x06070809);
  StoreU16Le(bytes + 9, 0x0B0A);
  StoreU24Be(bytes + 11, 0xFF0C0D0E);
  const uint8_t expected[14] = {0x01, 0x02, 0x05, 0x04, 0x03, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E};
  EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 14), std::vector<uint8_t>(expected, expected + 14));
  uint8_t wide[8];
  StoreU64Le(wide, 0x0807060504030201);
  EXPECT_EQ(std::vector<uint8_t>(wide, wide + 8), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}));
  StoreU32Le(wide, FloatBits(1.0f));
  StoreU64Be(wide, DoubleBits(-2.0));
  EXPECT_EQ(std::vector<uint8_t>(wide, wide + 8), (std::vector<uint8_t>{0xC0, 0, 0, 0, 0, 0, 0, 0}));
}

// A failure sticks: once a field did not fit, later fields that would fit are not
// written either, so an encoder can write a whole record and check Ok() once.
TEST(ByteWriter, FailureSticks) {
  uint8_t buffer[5];
  std::fill(std::begin(buffer), std::end(buffer), kUntouched);
  ByteWriter w(buffer, sizeof buffer);
  w.U32Be(0x81028304);
  w.U16Be(0x0506);  // one byte left: fails
  EXPECT_FALSE(w.Ok());
  EXPECT_EQ(w.Position(), 4u);
  w.U8(0x07);  // would fit, but the writer has failed
  EXPECT_EQ(w.Position(), 4u);
  EXPECT_EQ(buffer[4], kUntouched);
  EXPECT_FALSE(w.Ok());
}

TEST(ByteWriter, BytesZerosAndSkipCheckTheirLength) {
  char buffer[8];
  std::fill(std::begin(buffer), std::end(buffer), 'x');
  ByteWriter w(buffer, sizeof buffer);
  w.Bytes("ab", 2);
  w.Skip(1);  // left as it was
  w.Zeros(3);
  w.Bytes(nullptr, 0);  // nothing asked, nothing missing
  EXPECT_TRUE(w.Ok());
  EXPECT_EQ(std::string(buffer, 8), std::string("abx\0\0\0xx", 8));
  w.Zeros(3);  // two left: all or nothing
  EXPECT_FALSE(w.Ok());
  EXPECT_EQ(std::string(buffer, 8), std::string("abx\0\0\0xx", 8));

  // A count from the wire as large as size_t allows must not wrap the position.
  ByteWriter huge(buffer, 3);
  huge.Bytes("abc", std::numeric_limits<size_t>::max());
  EXPECT_FALSE(huge.Ok());
  EXPECT_EQ(huge.Remaining(), 3u);
  ByteWriter skipper(buffer, 3);
  skipper.Skip(4);
  EXPECT_FALSE(skipper.Ok());
  EXPECT_EQ(skipper.Position(), 0u);
}

// A block whose length is known only at its end: appended with a placeholder, then
// rewritten in place. A rewrite never grows the output.
TEST(ByteAppender, RewriteWritesOverWhatIsThereAndNoFurther) {
  std::string out = "H";
  ByteAppender append(out);
  const size_t start = append.Position();
  append.U32Le(0);
  append.Bytes("body", 4);
  append.Zeros(2);
  ByteWriter length = append.Rewrite(start);
  length.U32Le(static_cast<uint32_t>(out.size() - start));
  EXPECT_TRUE(length.Ok());
  EXPECT_EQ(out, std::string("H\x0a\0\0\0body\0\0", 11));

  ByteWriter tail = append.Rewrite(out.size() - 1);
  tail.U16Be(0x4142);
  EXPECT_FALSE(tail.Ok());
  ByteWriter beyond = append.Rewrite(out.size() + 1);
  beyond.U8(1);
  EXPECT_FALSE(beyond.Ok());
  EXPECT_EQ(out.size(), 11u);
}

}  // namespace
}  // namespace ondrel
