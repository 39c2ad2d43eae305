// The FreeD decoder and encoder on their own: the bytes of a message, the values read
// from them, and which chunks are messages.
#include "protocols/freed/freed_decoder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "chunk_independence.h"
#include "protocols/freed/freed_encoder.h"

namespace ondrel {
namespace {

TEST(FreedEncoder, WritesTheBytesOfTheProtocol) {
  struct Row {
    const char* name;
    FreedValues values;
    FreedBytes bytes;
  };
  auto values = [](auto set) {
    FreedValues v;
    set(v);
    return v;
  };
  const std::vector<Row> rows = {
      {"unit angles and position, negative zoom",
       values([](FreedValues& v) {
         v.cameraId = 7, v.pan = 1.0, v.tilt = -1.0, v.x = 1.0, v.zoom = -2, v.userByte2 = 0x80;
       }),
       {0xD1, 0x07, 0x00, 0x80, 0x00, 0xFF, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFA, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFE, 0x00, 0x00, 0x00, 0x00, 0x80, 0xF3}},
      {"halves round away from zero; the field limits",
       values([](FreedValues& v) {
         v.cameraId = 0xFF, v.pan = 1.5 / 32768, v.tilt = -1.5 / 32768, v.roll = -256.0, v.x = -1.0 / 64000,
         v.y = 131.0719, v.z = -131.072, v.zoom = 8388607, v.focus = -8388608, v.userByte1 = 0xAB, v.userByte2 = 0xCD;
       }),
       {0xD1, 0xFF, 0x00, 0x00, 0x02, 0xFF, 0xFF, 0xFE, 0x80, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0x7F,
        0xFF, 0xFA, 0x80, 0x00, 0x00, 0x7F, 0xFF, 0xFF, 0x80, 0x00, 0x00, 0xAB, 0xCD, 0x88}},
      {"beyond 24 bits the low 24 are sent; NaN sends 0",
       values([](FreedValues& v) {
         v.type = 0, v.cameraId = 0, v.pan = 300.0, v.tilt = std::nan(""), v.zoom = 0x1234567, v.focus = -1;
       }),
       {0x00, 0x00, 0x96, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x23, 0x45, 0x67, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0xDE}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(EncodeFreed(row.values), row.bytes);
    EXPECT_EQ(FreedChunk(row.values), AsChunk(row.bytes));
  }
}

}  // namespace

// Failures print the fields, not the object's bytes.
void PrintTo(const FreedMessage& m, std::ostream* os) {
  *os << "type " << +m.type << " id " << +m.cameraId << " raw " << m.rawPan << "/" << m.rawTilt << "/" << m.rawRoll
      << " " << m.rawX << "/" << m.rawY << "/" << m.rawZ << " zoom " << m.zoom << " focus " << m.focus << " user "
      << +m.userByte1 << "/" << +m.userByte2 << " sum " << +m.checksumByte << "/" << +m.computedChecksum << " pan "
      << m.pan << " tilt " << m.tilt << " roll " << m.roll << " x " << m.x << " y " << m.y << " z " << m.z;
}

namespace {

FreedBytes Bytes(std::vector<std::pair<size_t, uint8_t>> set) {
  FreedBytes bytes{};
  for (const auto& [offset, value] : set) bytes[offset] = value;
  return bytes;
}

TEST(FreedDecoder, ParsesKnownFields) {
  struct Row {
    const char* name;
    FreedBytes bytes;
    FreedMessage expected;  // fields not named stay 0
  };
  auto message = [](auto set) {
    FreedMessage m;
    m.computedChecksum = 0x40;  // of 28 zero bytes
    set(m);
    return m;
  };
  const std::vector<Row> rows = {
      {"zeros", Bytes({}), message([](FreedMessage&) {})},
      {"pan +1 degree", Bytes({{3, 0x80}}),
       message([](FreedMessage& m) { m.rawPan = 32768, m.pan = 1.0f, m.computedChecksum = 0xC0; })},
      {"tilt -1 degree", Bytes({{5, 0xFF}, {6, 0x80}}),
       message([](FreedMessage& m) { m.rawTilt = -32768, m.tilt = -1.0f, m.computedChecksum = 0xC1; })},
      {"most negative roll", Bytes({{8, 0x80}}),
       message([](FreedMessage& m) { m.rawRoll = -8388608, m.roll = -256.0f, m.computedChecksum = 0xC0; })},
      {"largest pan", Bytes({{2, 0x7F}, {3, 0xFF}, {4, 0xFF}}),
       message([](FreedMessage& m) { m.rawPan = 8388607, m.pan = 8388607.0f / 32768.0f, m.computedChecksum = 0xC3; })},
      {"X one metre", Bytes({{12, 0xFA}}),
       message([](FreedMessage& m) { m.rawX = 64000, m.x = 1.0f, m.computedChecksum = 0x46; })},
      {"Y minus one unit", Bytes({{14, 0xFF}, {15, 0xFF}, {16, 0xFF}}),
       message([](FreedMessage& m) { m.rawY = -1, m.y = -1.0f / 64000.0f, m.computedChecksum = 0x43; })},
      {"most negative Z", Bytes({{17, 0x80}}),
       message([](FreedMessage& m) { m.rawZ = -8388608, m.z = -131.072f, m.computedChecksum = 0xC0; })},
      {"zoom -1, focus the largest", Bytes({{20, 0xFF}, {21, 0xFF}, {22, 0xFF}, {23, 0x7F}, {24, 0xFF}, {25, 0xFF}}),
       message([](FreedMessage& m) { m.zoom = -1, m.focus = 8388607, m.computedChecksum = 0xC6; })},
      {"zoom the most negative, focus +1", Bytes({{20, 0x80}, {25, 0x01}}),
       message([](FreedMessage& m) { m.zoom = -8388608, m.focus = 1, m.computedChecksum = 0xBF; })},
      {"type, camera, user bytes and checksum byte as sent",
       Bytes({{0, 0xD1}, {1, 0x05}, {26, 0x0A}, {27, 0xFF}, {28, 0x99}}), message([](FreedMessage& m) {
         m.type = 0xD1, m.cameraId = 5, m.userByte1 = 0x0A, m.userByte2 = 0xFF, m.checksumByte = 0x99;
         m.computedChecksum = static_cast<uint8_t>(0x40 - (0xD1 + 0x05 + 0x0A + 0xFF));  // wraps
       })},
      {"bytes summing to 0x40 give checksum 0", Bytes({{0, 0x40}}),
       message([](FreedMessage& m) { m.type = 0x40, m.computedChecksum = 0; })},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(ParseFreed(row.bytes), row.expected);
  }
}

// The conversions give, for every 24-bit field, the floats of the protocol's usual form:
// the field in the top three bytes of a signed 32-bit word, times 2^-23 for degrees and
// divided by 16384000 for metres, in single precision.
TEST(FreedDecoder, ConversionsMatchTheTopAlignedFormForEveryField) {
  int mismatches = 0;
  for (int32_t raw = -8388608; raw <= 8388607 && mismatches < 10; ++raw) {
    const int32_t word = static_cast<int32_t>(static_cast<uint32_t>(raw) << 8);
    const float angle = static_cast<float>(word) * (1.0f / 8388608.0f);
    const float position = static_cast<float>(word) / 16384000.0f;
    if (FreedDecoder::AngleFromRaw(raw) != angle || FreedDecoder::PositionFromRaw(raw) != position) {
      ADD_FAILURE() << "field " << raw;
      ++mismatches;
    }
  }
}

TEST(FreedDecoder, EncodedValuesComeBack) {
  FreedValues v;
  v.cameraId = 9, v.pan = -123.456, v.tilt = 45.5, v.roll = 0.25, v.x = 12.5, v.y = -0.001, v.z = 1.75;
  v.zoom = 4095, v.focus = -812, v.userByte1 = 1, v.userByte2 = 2;
  const FreedBytes bytes = EncodeFreed(v);
  const std::optional<FreedMessage> parsed = ParseFreed(bytes);
  ASSERT_TRUE(parsed);
  const FreedMessage& m = *parsed;
  EXPECT_EQ(m.cameraId, 9);
  EXPECT_NEAR(m.pan, -123.456, 0.5 / 32768);
  EXPECT_NEAR(m.tilt, 45.5, 1e-6);
  EXPECT_NEAR(m.roll, 0.25, 1e-6);
  EXPECT_NEAR(m.x, 12.5, 1e-6);
  EXPECT_NEAR(m.y, -0.001, 0.5 / 64000);
  EXPECT_NEAR(m.z, 1.75, 1e-6);
  EXPECT_EQ(m.zoom, 4095);
  EXPECT_EQ(m.focus, -812);
  EXPECT_EQ(m.checksumByte, m.computedChecksum);  // the encoder's checksum is the decoder's
}

// What a run of datagrams gave: how many parsed and how many not, and the last message.
struct FreedSeen {
  uint32_t decoded = 0, ignored = 0;
  FreedMessage last;
  bool Take(std::string_view datagram) {
    const std::optional<FreedMessage> parsed = ParseFreed(AsBytes(datagram));
    if (!parsed) {
      ++ignored;
      return false;
    }
    ++decoded;
    last = *parsed;
    return true;
  }
};

// Only a chunk of exactly 29 bytes is a message; any other gives nothing.
TEST(FreedDecoder, OtherChunksAreIgnoredAndCounted) {
  FreedValues v;
  v.cameraId = 3;
  const std::string message = FreedChunk(v);
  struct Row {
    const char* name;
    std::vector<std::string> chunks;
    bool lastDecoded;
    uint32_t decoded, ignored;
    uint8_t cameraId;
  } rows[] = {
      {"one message", {message}, true, 1, 0, 3},
      {"empty", {""}, false, 0, 1, 0},
      {"28 bytes", {message.substr(0, 28)}, false, 0, 1, 0},
      {"30 bytes", {message + "x"}, false, 0, 1, 0},
      {"two messages joined", {message + message}, false, 0, 1, 0},
      {"a message split in two", {message.substr(0, 10), message.substr(10)}, false, 0, 2, 0},
      {"ignored chunks leave the last message",
       {message, message.substr(1), std::string(29 + 1, '\xFF')},
       false,
       1,
       2,
       3},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    FreedSeen seen;
    bool last = false;
    for (const std::string& chunk : row.chunks) last = seen.Take(chunk);
    EXPECT_EQ(last, row.lastDecoded);
    EXPECT_EQ(seen.decoded, row.decoded);
    EXPECT_EQ(seen.ignored, row.ignored);
    EXPECT_EQ(seen.last.cameraId, row.cameraId);
  }
  EXPECT_FALSE(ParseFreed(AsBytes(nullptr, FreedDecoder::kSize)));
}

// What a FreeD decoder has seen, for comparing runs.
std::string Describe(const FreedSeen& seen) {
  const FreedMessage& m = seen.last;
  char text[256];
  std::snprintf(text, sizeof text,
                "decoded %u ignored %u | id %d pan %a tilt %a roll %a x %a y %a z %a zoom %d focus %d "
                "user %02x %02x sum %02x/%02x",
                seen.decoded, seen.ignored, m.cameraId, m.pan, m.tilt, m.roll, m.x, m.y, m.z, m.zoom, m.focus,
                m.userByte1, m.userByte2, m.checksumByte, m.computedChecksum);
  return text;
}

// FreeD's framing is the datagram: a message is one whole chunk, so its results depend
// only on the datagrams and their order, never on where a datagram lies in memory or on
// the bytes after it in the receive buffer.
TEST(FreedDecoder, ResultsDependOnlyOnTheDatagrams) {
  std::vector<std::string> datagrams;
  for (int i = 0; i < 6; ++i) {
    FreedValues v;
    v.cameraId = static_cast<uint8_t>(i);
    v.pan = -90.0 + 33.3 * i;
    v.x = 0.01 * i;
    v.zoom = -1000 * i;
    datagrams.push_back(FreedChunk(v));
    if (i % 2) datagrams.push_back(datagrams.back().substr(0, 28));  // a short one between messages
  }
  datagrams.push_back(datagrams.front() + "\x01");  // a long one last
  test::ExpectDatagramIndependent(
      datagrams, [] { return FreedSeen(); }, [](FreedSeen& seen, std::string_view datagram) { seen.Take(datagram); },
      Describe);
}

}  // namespace
}  // namespace ondrel
