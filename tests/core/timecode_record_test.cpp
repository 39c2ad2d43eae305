// Art-Net OpTimeCode and the time-code reader record: parse, encode, and the reader
// stream that puts records split across serial reads back together.
#include "protocols/timecode/timecode_record.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

namespace ondrel {
namespace {

std::vector<uint8_t> FromHex(const std::string& hex) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    out.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

TEST(ArtTimecode, ParsesByTheTable) {
  struct Row {
    const char* name;
    std::string hex;
    ArtTimecodeStatus status;
    Timecode time;
    uint8_t type;
  };
  const std::vector<Row> rows = {
      {"version 14 type 1", "4172742d4e6574000097000e00000504030201", ArtTimecodeStatus::kOk, {2, 3, 4, 5}, 1},
      {"version 13", "4172742d4e6574000097000d00000504030201", ArtTimecodeStatus::kOldVersion, {}, 0},
      {"version 0x0100 is 256", "4172742d4e6574000097010000000504030201", ArtTimecodeStatus::kOk, {2, 3, 4, 5}, 1},
      {"wrong opcode", "4172742d4e6574000050000e00000504030201", ArtTimecodeStatus::kBadOpcode, {}, 0},
      {"opcode byte order", "4172742d4e6574009700000e00000504030201", ArtTimecodeStatus::kBadOpcode, {}, 0},
      {"wrong ID", "4172742d4e6574210097000e00000504030201", ArtTimecodeStatus::kBadId, {}, 0},
      {"18 bytes", "4172742d4e6574000097000e000005040302", ArtTimecodeStatus::kTooShort, {}, 0},
      {"type 7, bytes above 127",
       "4172742d4e6574000097000e0000ff80c8fe07",
       ArtTimecodeStatus::kOk,
       {254, 200, 128, 255},
       7},
      {"longer datagram", "4172742d4e6574000097000e00000504030203aabb", ArtTimecodeStatus::kOk, {2, 3, 4, 5}, 3},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::vector<uint8_t> bytes = FromHex(row.hex);
    const ArtTimecode parsed = ParseArtTimecode(bytes);
    EXPECT_EQ(parsed.status, row.status);
    if (row.status == ArtTimecodeStatus::kOk) {
      EXPECT_EQ(parsed.time, row.time);
      EXPECT_EQ(parsed.type, row.type);
    }
  }
  EXPECT_EQ(ParseArtTimecode(ByteSpan()).status, ArtTimecodeStatus::kTooShort);
}

TEST(ArtTimecode, TypeTextsAndEncoder) {
  EXPECT_EQ(ArtTimecodeTypeText(0), "Film (24fps)");
  EXPECT_EQ(ArtTimecodeTypeText(1), "EBU (25fps)");
  EXPECT_EQ(ArtTimecodeTypeText(2), "DF (29.97fps)");
  EXPECT_EQ(ArtTimecodeTypeText(3), "SMPTE (30fps)");
  EXPECT_EQ(ArtTimecodeTypeText(4), "Unknown");
  EXPECT_EQ(ArtTimecodeTypeText(255), "Unknown");
  const auto bytes = EncodeArtTimecode({2, 3, 4, 5}, 1);
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end()), FromHex("4172742d4e6574000097000e00000504030201"));
}

TEST(ReaderRecord, ParsesByTheTable) {
  struct Row {
    const char* name;
    std::string hex;
    std::optional<Timecode> time;
  };
  const std::vector<Row> rows = {
      {"12-byte record", "ff00000000001234560700", Timecode{7, 56, 34, 12}},
      {"10 bytes exactly", "ff000000000012345607", Timecode{7, 56, 34, 12}},
      {"marker after garbage", "0102ff000000000012345607", Timecode{7, 56, 34, 12}},
      {"frames tens from bits 4 and 5", "ff00000000007f7f7f7f", Timecode{85, 85, 85, 45}},
      {"hours byte 0x7f", "ff00000000000000007f", Timecode{85, 0, 0, 0}},
      {"9 bytes", "ff0000000000123456", std::nullopt},
      {"marker too late", "00ff0000000000123456", std::nullopt},
      {"18 bytes without marker", "000000000000000000ffffffffffffffffff", std::nullopt},
      {"19 bytes is not a record", "ff00000000001234560700000000000000000000", std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::vector<uint8_t> bytes = FromHex(row.hex);
    EXPECT_EQ(ParseReaderRecord(bytes), row.time);
  }
  const auto encoded = EncodeReaderRecord({7, 56, 34, 12});
  EXPECT_EQ(std::vector<uint8_t>(encoded.begin(), encoded.end()), FromHex("ff000000000012345607"));
}

// Feeds bytes and returns the last record they completed, if any.
std::optional<Timecode> FeedLast(ReaderRecordStream& stream, const uint8_t* bytes, size_t length) {
  std::optional<Timecode> last;
  stream.Feed(ByteSpan(bytes, length), [&last](const Timecode& time) { last = time; });
  return last;
}

// What the stream made of a run of bytes: every record in order, and the bytes dropped.
struct StreamResult {
  std::vector<Timecode> records;
  uint64_t dropped = 0;
  bool operator==(const StreamResult&) const = default;
};

StreamResult FeedInCuts(const std::vector<uint8_t>& bytes, const std::vector<size_t>& cuts) {
  ReaderRecordStream stream;
  StreamResult result;
  size_t at = 0;
  for (size_t cut : cuts) {
    // One byte at a time inside the chunk, so every record completed is seen.
    for (size_t i = 0; i < cut; ++i, ++at) {
      if (auto time = FeedLast(stream, bytes.data() + at, 1)) result.records.push_back(*time);
    }
  }
  result.dropped = stream.Counters().bytesDropped;
  return result;
}

TEST(ReaderRecordStream, ReassemblesRecordsSplitAcrossReads) {
  ReaderRecordStream stream;
  const std::vector<uint8_t> record = FromHex("ff000000000012345607");
  EXPECT_FALSE(FeedLast(stream, record.data(), 4));
  const auto time = FeedLast(stream, record.data() + 4, 6);
  ASSERT_TRUE(time);
  EXPECT_EQ(*time, (Timecode{7, 56, 34, 12}));
  // A 90-byte read of nine records reports the last one and drops nothing.
  std::vector<uint8_t> run;
  for (int i = 0; i < 9; ++i) {
    const auto r = EncodeReaderRecord({1, 2, 3, static_cast<uint8_t>(i)});
    run.insert(run.end(), r.begin(), r.end());
  }
  const auto last = FeedLast(stream, run.data(), run.size());
  ASSERT_TRUE(last);
  EXPECT_EQ(last->frames, 8);
  EXPECT_EQ(stream.Counters().recordsDecoded, 10u);
  EXPECT_EQ(stream.Counters().bytesDropped, 0u);
}

TEST(ReaderRecordStream, ResultsDoNotDependOnTheCuts) {
  std::vector<uint8_t> bytes = {0x01, 0x02};  // garbage before the first marker
  for (int i = 0; i < 40; ++i) {
    const auto r = EncodeReaderRecord({static_cast<uint8_t>(i % 24), 59, static_cast<uint8_t>(i), 24});
    bytes.insert(bytes.end(), r.begin(), r.end());
    if (i % 7 == 0) bytes.push_back(0x33);
  }
  const std::vector<size_t> whole = {bytes.size()};
  std::vector<size_t> single(bytes.size(), 1);
  const StreamResult reference = FeedInCuts(bytes, whole);
  EXPECT_EQ(reference.records.size(), 40u);
  EXPECT_EQ(FeedInCuts(bytes, single), reference);
  std::mt19937 random(11);
  for (int round = 0; round < 20; ++round) {
    std::vector<size_t> cuts;
    for (size_t left = bytes.size(); left > 0;) {
      const size_t cut = std::min<size_t>(left, 1 + random() % 90);
      cuts.push_back(cut);
      left -= cut;
    }
    // Whole chunks too: the last record of each chunk must match the per-byte run.
    ReaderRecordStream chunked;
    ReaderRecordStream perByte;
    size_t at = 0;
    for (size_t cut : cuts) {
      std::optional<Timecode> expected;
      for (size_t i = 0; i < cut; ++i) {
        if (auto t = FeedLast(perByte, bytes.data() + at + i, 1)) expected = t;
      }
      EXPECT_EQ(FeedLast(chunked, bytes.data() + at, cut), expected) << "seed round " << round;
      at += cut;
    }
    EXPECT_EQ(chunked.Counters(), perByte.Counters());
    EXPECT_EQ(chunked.Counters().bytesDropped, reference.dropped);
    EXPECT_EQ(FeedInCuts(bytes, cuts), reference);
  }
}

}  // namespace
}  // namespace ondrel
