// Hand-wheel records: markers, delimiters, the sequence rules, the 256-character buffer.
#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <string>
#include <vector>

#include "chunk_independence.h"
#include "core/format.h"
#include "protocols/wheels/wheel_decoder.h"
#include "protocols/wheels/wheel_encoder.h"

namespace ondrel {
namespace {

struct Expected {
  int sequence;
  std::vector<float> values;  // the values read; the rest must be 0
};

// A sink that keeps every record.
auto Collect(std::vector<WheelRecord>& records) {
  return [&records](const WheelRecord& r) { records.push_back(r); };
}

void ExpectRecords(const std::vector<WheelRecord>& got, const std::vector<Expected>& expected) {
  ASSERT_EQ(got.size(), expected.size());
  for (size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(got[i].sequence, expected[i].sequence);
    ASSERT_EQ(got[i].valueCount, expected[i].values.size());
    for (size_t v = 0; v < WheelRecord::kValueCount; ++v) {
      EXPECT_EQ(got[i].values[v], v < expected[i].values.size() ? expected[i].values[v] : 0.0f) << "value " << v;
    }
  }
}

TEST(WheelDecoder, RecordsOfTheTextStream) {
  struct Row {
    const char* name;
    std::vector<std::string> pieces;
    std::vector<Expected> records;
    std::string buffered;  // the open record afterwards
  };
  const std::vector<Row> rows = {
      {"nine values, closed by the next marker", {"X5 1 2 3 4 5 6 7 8 9 X"}, {{5, {1, 2, 3, 4, 5, 6, 7, 8, 9}}}, "X"},
      {"the next record",
       {"X5 1 2 3 4 5 6 7 8 9 X", "6 1.5 2 3 4 5 6 7 8 9 X"},
       {{5, {1, 2, 3, 4, 5, 6, 7, 8, 9}}, {6, {1.5, 2, 3, 4, 5, 6, 7, 8, 9}}},
       "X"},
      {"a repeated sequence is not decoded", {"X5 1 X5 2 X"}, {{5, {1}}}, "X"},
      {"an open record waits for its end", {"X1 2 3"}, {}, "X1 2 3"},
      {"and decodes when the next marker comes", {"X1 2 3", "V"}, {{1, {2, 3}}}, "V"},
      {"a lone carriage return token ends the values", {"X7 0.5 0.25 \r\nX8"}, {{7, {0.5, 0.25}}}, "X8"},
      {"a carriage return inside a token does not", {"X7 0.5 0.25\r\n9 X8"}, {{7, {0.5, 0.25, 9}}}, "X8"},
      {"every record of a piece, in order", {"X1 1 X2 2 X3"}, {{1, {1}}, {2, {2}}}, "X3"},
      {"every delimiter", {"R3,1;2:3\"4!5|6\t7=8?9\nX"}, {{3, {1, 2, 3, 4, 5, 6, 7, 8, 9}}}, "X"},
      {"runs of delimiters are one", {"V4 ,, 1 ;; 2 R"}, {{4, {1, 2}}}, "R"},
      {"a tenth value is not read", {"X9 1 2 3 4 5 6 7 8 9 10 X"}, {{9, {1, 2, 3, 4, 5, 6, 7, 8, 9}}}, "X"},
      {"a value stuck to the next marker", {"X5 1 2X6 3 X"}, {{5, {1, 2}}, {6, {3}}}, "X"},
      {"text before the first marker is dropped", {"12 13 garbage X2 1 X"}, {{2, {1}}}, "X"},
      {"no sequence, no record", {"X  X1 1 X"}, {{1, {1}}}, "X"},
      {"a sequence without values is no record", {"X4 X4 1 X"}, {}, "X"},
      {"the sequence wraps at 60", {"X58 1 X2 1 X"}, {{58, {1}}, {2, {1}}}, "X"},
      {"sequences at the int limits", {"X2147483647 1 X-2147483648 2 X"}, {{INT_MAX, {1}}, {INT_MIN, {2}}}, "X"},
      {"a value beyond float is an infinity", {"X1 1e39 -1e39 X"}, {{1, {INFINITY, -INFINITY}}}, "X"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    WheelDecoder decoder;
    std::vector<WheelRecord> records;
    for (const std::string& piece : row.pieces) decoder.Feed(AsBytes(piece), Collect(records));
    ExpectRecords(records, row.records);
    EXPECT_EQ(decoder.Buffered(), row.buffered.size());
  }
}

TEST(WheelDecoder, EveryRecordAPieceCompletesGoesToTheSinkInOrder) {
  WheelDecoder decoder;
  std::vector<WheelRecord> records;
  decoder.Feed(AsBytes("X1 1 X2 2 X3"), Collect(records));
  ExpectRecords(records, {{1, {1}}, {2, {2}}});
  records.clear();
  decoder.Feed(AsBytes(" 9 X3 8 X"), Collect(records));  // record 3, then 3 again: only the first counts
  ExpectRecords(records, {{3, {9}}});
  EXPECT_EQ(decoder.RepeatCount(), 1u);
  records.clear();
  decoder.Feed(AsBytes(""), Collect(records));
  decoder.Feed(AsBytes("4 1"), Collect(records));
  EXPECT_TRUE(records.empty());
  EXPECT_EQ(decoder.Counters().recordsDecoded, 3u);
  EXPECT_EQ(decoder.Counters().recordsBad, 1u);
}

TEST(WheelDecoder, AFullBufferRecoversAtTheNextMarker) {
  struct Row {
    const char* name;
    std::string junk;
  };
  const std::vector<Row> rows = {
      {"300 characters without a marker", std::string(300, '7')},
      {"a record of 300 characters", "X1" + std::string(298, ' ')},
      {"a record that ends exactly at the buffer's size", "X1 " + std::string(253, '5')},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    WheelDecoder decoder;
    std::vector<WheelRecord> records;
    decoder.Feed(AsBytes(row.junk), Collect(records));
    decoder.Feed(AsBytes("X2 1.5 X3 2.5 X"), Collect(records));
    ASSERT_GE(records.size(), 2u);
    // The 256-character record is whole and decodes; the longer ones are dropped.
    const size_t skip = records.size() - 2;
    EXPECT_EQ(skip, row.junk.size() == WheelDecoder::kBufferSize ? 1u : 0u);
    std::vector<WheelRecord> tail(records.begin() + static_cast<long>(skip), records.end());
    ExpectRecords(tail, {{2, {1.5}}, {3, {2.5}}});
  }
}

TEST(WheelDecoder, RecordsDoNotDependOnHowTheStreamIsCut) {
  std::mt19937 random(5);
  std::string stream;
  std::vector<Expected> expected;
  for (int i = 0; i < 300; ++i) {
    WheelRecord record;
    record.sequence = i % 60;
    record.valueCount = 1 + random() % 9;
    for (size_t v = 0; v < record.valueCount; ++v) record.values[v] = static_cast<float>(random() % 20001) / 8 - 1250;
    expected.push_back(
        {record.sequence,
         std::vector<float>(record.values.begin(), record.values.begin() + static_cast<long>(record.valueCount))});
    stream += EncodeWheelRecord(record, "RVX"[i % 3]);
    stream += i % 2 ? "\r\n" : " ";
  }
  stream += "X";
  // The expected records once, then the same records whatever the cuts.
  WheelDecoder once;
  std::vector<WheelRecord> records;
  once.Feed(AsBytes(stream), Collect(records));
  ExpectRecords(records, expected);
  test::ExpectDecoderChunkIndependent(
      stream, [] { return WheelDecoder(); }, [](const WheelRecord& r) { return EncodeWheelRecord(r); },
      {.randomRuns = 8, .maxChunk = 90, .byteByByte = true},
      [](const WheelDecoder& decoder) {
        return Format("repeats %llu empty %llu overlong %llu buffered %zu",
                      static_cast<unsigned long long>(decoder.RepeatCount()),
                      static_cast<unsigned long long>(decoder.EmptyCount()),
                      static_cast<unsigned long long>(decoder.OverlongCount()), decoder.Buffered());
      });
}

}  // namespace
}  // namespace ondrel
