// The real-time output decoder: framing, checksums, clamping, velocities, the
// forwarded datagram, malformed input and independence from chunk boundaries.
#include "protocols/rt_output/rt_output_decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "protocols/rt_output/rt_output_encoder.h"

namespace ondrel {
namespace {

const uint8_t* Bytes(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

// The next frame's sync word: a frame is decoded once it has arrived.
const std::string kSync("\x00\x00\x80\x7f", 4);

// A frame of a rig moving every axis a little, frame count i.
RtFrameWords Moving(int axes, int i) {
  RtFrameWords f;
  f.axes = axes;
  for (int k = 0; k < axes - 1; ++k) f.SetFloat(k, 0.25f * static_cast<float>(k) + 0.01f * static_cast<float>(i));
  f.SetFrameCount(static_cast<int16_t>(i));
  f.SetInt(0x1000u + static_cast<uint32_t>(i));
  return f;
}

std::string Stream(int axes, int frames) {
  std::string bytes;
  for (int i = 0; i < frames; ++i) bytes += EncodeRtFrame(Moving(axes, i));
  return bytes + kSync;
}

// What a run of the decoder produced, frame by frame.
struct Decoded {
  std::vector<int> counts;
  std::vector<bool> verdicts;
  std::vector<std::string> forwards;
  std::vector<float> lastValues;
  std::vector<float> lastVelocities;
};

Decoded Decode(RtOutputDecoder& decoder, const std::string& stream, const std::vector<size_t>& cuts) {
  Decoded out;
  auto onFrame = [&](const RtFrame& frame) {
    out.counts.push_back(frame.frameCount);
    out.verdicts.push_back(frame.checksumOk);
    out.forwards.emplace_back(reinterpret_cast<const char*>(frame.forward.data()), frame.forwardLength);
    out.lastValues.assign(frame.values.begin(), frame.values.begin() + frame.axes);
    out.lastVelocities.assign(frame.velocities.begin(), frame.velocities.begin() + frame.axes);
  };
  size_t pos = 0;
  for (size_t cut : cuts) {
    const size_t n = std::min(cut, stream.size() - pos);
    decoder.Feed(ByteSpan(Bytes(stream) + pos, n), onFrame);
    pos += n;
  }
  if (pos < stream.size()) decoder.Feed(ByteSpan(Bytes(stream) + pos, stream.size() - pos), onFrame);
  return out;
}

Decoded Decode(const std::string& stream, const std::vector<size_t>& cuts, int axes = 9) {
  RtOutputDecoder decoder;
  decoder.SetAxes(axes);
  return Decode(decoder, stream, cuts);
}

std::vector<size_t> Fixed(size_t size, size_t total) { return std::vector<size_t>(total / size + 1, size); }

TEST(RtOutputDecoder, SyncWordTakesTwoFirstBytesOnly) {
  struct Row {
    std::string bytes;
    bool sync;
  };
  const std::vector<Row> rows = {
      {std::string("\x00\x00\x80\x7f", 4), true},  {std::string("\x10\x00\x80\x7f", 4), true},
      {std::string("\x01\x00\x80\x7f", 4), false}, {std::string("\x20\x00\x80\x7f", 4), false},
      {std::string("\x00\x01\x80\x7f", 4), false}, {std::string("\x00\x00\x80\x7e", 4), false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::PrintToString(row.bytes));
    EXPECT_EQ(RtOutputDecoder::IsSync(Bytes(row.bytes)), row.sync);
  }
  // A whole frame behind the 0x10 form is decoded, behind 0x01 it is not.
  RtFrameWords f = Moving(9, 3);
  f.syncFirst = 0x10;
  EXPECT_EQ(Decode(EncodeRtFrame(f) + kSync, {}).counts, std::vector<int>{3});
  f.syncFirst = 0x01;
  EXPECT_TRUE(Decode(EncodeRtFrame(f) + kSync, {}).counts.empty());
}

TEST(RtOutputDecoder, ShownValuesAreClampedAndSmallOnesZeroed) {
  struct Row {
    float in;
    float shown;
  };
  const float inf = std::numeric_limits<float>::infinity();
  const std::vector<Row> rows = {
      {0.0f, 0.0f},           {1.0f, 1.0f},       {0.00005f, 0.0f},     {-0.00005f, 0.0f},
      {-0.0f, 0.0f},          {0.0001f, 0.0001f}, {-0.0001f, -0.0001f}, {1.0e9f, 9999999.0f},
      {-1.0e9f, -9999999.0f}, {inf, 9999999.0f},  {-inf, -9999999.0f},  {9999999.0f, 9999999.0f},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.in);
    EXPECT_EQ(RtOutputDecoder::ShownValue(row.in), row.shown);
    EXPECT_FALSE(std::signbit(RtOutputDecoder::ShownValue(row.in)) && row.shown == 0.0f);
  }
  EXPECT_TRUE(std::isnan(RtOutputDecoder::ShownValue(std::nanf(""))));
}

TEST(RtOutputDecoder, DecodesFieldsVelocitiesAndTheForwardedDatagram) {
  RtOutputDecoder decoder;
  RtFrameWords first;
  first.SetFloat(0, 1.0f).SetFloat(1, 0.00005f).SetFloat(2, 1.0e9f).SetInt(0x12).SetFrameCount(-2);
  RtFrameWords second = first;
  second.SetFloat(0, 1.5f).SetFrameCount(-1);
  second.syncFirst = 0x10;
  const Decoded out = Decode(decoder, EncodeRtFrame(first) + EncodeRtFrame(second) + kSync, {});
  ASSERT_EQ(out.counts, (std::vector<int>{-2, -1}));
  EXPECT_EQ(out.verdicts, (std::vector<bool>{true, true}));
  EXPECT_EQ(out.lastValues[0], 1.5f);
  EXPECT_EQ(out.lastValues[1], 0.0f);
  EXPECT_EQ(out.lastValues[2], 9999999.0f);
  EXPECT_EQ(out.lastVelocities[0], 25.0f);  // (1.5 - 1.0) x 50
  EXPECT_EQ(out.lastVelocities[2], 0.0f);

  // The forwarded datagram: the shown words (word 7 holds frame count -2, a NaN as a
  // float, and stays), a checksum that matches them, then the next frame's sync word,
  // here the 0x10 form.
  RtFrameWords shown = first;
  shown.SetFloat(1, 0.0f).SetFloat(2, 9999999.0f);
  const std::string expected = EncodeRtFrame(shown);
  EXPECT_EQ(out.forwards[0], expected.substr(4) + std::string("\x10\x00\x80\x7f", 4));
  EXPECT_EQ(out.forwards[1].substr(40), kSync);
  EXPECT_EQ(decoder.Counters().recordsDecoded, 2u);
  EXPECT_EQ(decoder.Counters().recordsBad, 0u);
}

TEST(RtOutputDecoder, FirstFrameVelocityIsValueTimesFifty) {
  RtFrameWords f;
  f.SetFloat(0, 2.0f).SetFloat(3, -0.5f);
  const Decoded out = Decode(EncodeRtFrame(f) + kSync, {});
  ASSERT_EQ(out.counts.size(), 1u);
  EXPECT_EQ(out.lastVelocities[0], 100.0f);
  EXPECT_EQ(out.lastVelocities[3], -25.0f);
}

TEST(RtOutputDecoder, MalformedInput) {
  const std::string good = EncodeRtFrame(Moving(9, 7));
  RtFrameWords syncValue = Moving(9, 8);
  syncValue.words[0] = 0x7F800000u;  // the bytes 00 00 80 7F: a sync word inside the frame
  syncValue.words[1] = 0x7F800010u;
  const std::string ten = EncodeRtFrame(Moving(10, 1));
  std::string flipped = good;
  flipped[40] = static_cast<char>(flipped[40] ^ 0x01);
  struct Row {
    const char* name;
    std::string stream;
    int axes;
    std::vector<bool> verdicts;
    uint64_t dropped;
  };
  const std::vector<Row> rows = {
      {"flipped checksum", flipped + good + kSync, 9, {false, true}, 0},
      {"value equal to the sync word", EncodeRtFrame(syncValue) + good + kSync, 9, {true, true}, 0},
      {"garbage before sync", std::string("\x01\x02\x00\x00\x80\x7e\xff", 7) + good + kSync, 9, {true}, 7},
      // The cut frame takes 14 bytes of the next as its own and fails; the other 30
      // bytes of that frame lie before the next sync word.
      {"truncated frame", good.substr(0, 30) + good + good + good + kSync, 9, {false, true, true}, 30},
      // 48-byte frames in a 44-byte stream: every other frame is found, the 40 bytes
      // before it are dropped, and so are the 40 before the closing sync word.
      {"one axis too many selected", good + good + good + good + kSync, 10, {false, false}, 80},
      {"seven axes too many selected", good + good + kSync, 16, {false}, 16},
      // 44-byte frames in a 48-byte stream: each frame's last 4 bytes are dropped.
      {"one axis too few selected", ten + ten + ten + ten + kSync, 9, {false, false, false, false}, 16},
      {"16 axes", EncodeRtFrame(Moving(16, 1)) + EncodeRtFrame(Moving(16, 2)) + kSync, 16, {true, true}, 0},
      {"only a sync word", good.substr(0, 4), 9, {}, 0},
      // A frame is not decoded before the four bytes after it have come.
      {"a frame without the next sync word", good, 9, {}, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    RtOutputDecoder decoder;
    decoder.SetAxes(row.axes);
    EXPECT_EQ(Decode(decoder, row.stream, {}).verdicts, row.verdicts);
    EXPECT_EQ(decoder.Counters().bytesDropped, row.dropped);
    EXPECT_EQ(decoder.Counters().recordsDecoded, row.verdicts.size());
    EXPECT_EQ(decoder.Counters().recordsBad,
              static_cast<uint64_t>(std::count(row.verdicts.begin(), row.verdicts.end(), false)));
  }
}

TEST(RtOutputDecoder, AxisCountStaysWithinNineToSixteen) {
  RtOutputDecoder decoder;
  for (auto [in, kept] : std::vector<std::pair<int, int>>{{9, 9}, {16, 16}, {8, 9}, {17, 16}, {-1, 9}, {12, 12}}) {
    decoder.SetAxes(in);
    EXPECT_EQ(decoder.Axes(), kept) << in;
  }
}

TEST(RtOutputDecoder, EveryFrameDecodedWhateverTheChunks) {
  for (int axes : {9, 16}) {
    SCOPED_TRACE(axes);
    const int kFrames = 1000;
    const std::string stream = Stream(axes, kFrames);
    const Decoded whole = Decode(stream, {}, axes);
    ASSERT_EQ(whole.counts.size(), static_cast<size_t>(kFrames));
    for (int i = 0; i < kFrames; ++i) ASSERT_EQ(whole.counts[static_cast<size_t>(i)], i);
    EXPECT_FLOAT_EQ(whole.lastValues[1], 0.25f + 0.01f * 999);
    EXPECT_EQ(whole.lastVelocities[1], (whole.lastValues[1] - (0.25f + 0.01f * 998)) * 50.0f);

    std::mt19937 random(1234u + static_cast<unsigned>(axes));
    std::vector<size_t> randomCuts;
    for (size_t total = 0; total < stream.size();) {
      randomCuts.push_back(std::uniform_int_distribution<size_t>(1, 300)(random));
      total += randomCuts.back();
    }
    const std::vector<std::pair<const char*, std::vector<size_t>>> cuts = {
        {"bytes", Fixed(1, stream.size())}, {"13", Fixed(13, stream.size())},     {"44", Fixed(44, stream.size())},
        {"90", Fixed(90, stream.size())},   {"1024", Fixed(1024, stream.size())}, {"random", randomCuts},
    };
    for (const auto& [name, sizes] : cuts) {
      SCOPED_TRACE(name);
      const Decoded cut = Decode(stream, sizes, axes);
      EXPECT_EQ(cut.counts, whole.counts);
      EXPECT_EQ(cut.verdicts, whole.verdicts);
      EXPECT_EQ(cut.forwards, whole.forwards);
      EXPECT_EQ(cut.lastValues, whole.lastValues);
      EXPECT_EQ(cut.lastVelocities, whole.lastVelocities);
    }
  }
}

}  // namespace
}  // namespace ondrel
