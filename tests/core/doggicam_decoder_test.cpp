// The Doggicam decoder: unstuffing, the fields, the checksum, malformed packets and
// independence from chunk boundaries.
#include "protocols/doggicam/doggicam_decoder.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "protocols/doggicam/doggicam_encoder.h"

namespace ondrel {
namespace {

const uint8_t* Bytes(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

// The packets decoded (short payloads, handed on by their size only, are left out).
std::vector<DoggiPacket> Decode(DoggicamDecoder& decoder, const std::string& stream,
                                const std::vector<size_t>& cuts = {}) {
  std::vector<DoggiPacket> packets;
  auto onPacket = [&](const DoggiPacket& packet) {
    if (packet.Decoded()) packets.push_back(packet);
  };
  size_t pos = 0;
  for (size_t cut : cuts) {
    const size_t n = std::min(cut, stream.size() - pos);
    decoder.Feed(ByteSpan(Bytes(stream) + pos, n), onPacket);
    pos += n;
  }
  decoder.Feed(ByteSpan(Bytes(stream) + pos, stream.size() - pos), onPacket);
  return packets;
}

std::vector<DoggiPacket> Decode(const std::string& stream, const std::vector<size_t>& cuts = {}) {
  DoggicamDecoder decoder;
  return Decode(decoder, stream, cuts);
}

// A payload of 24 bytes given as hex pairs, wrapped and stuffed.
std::string Packet(const DoggiPayload& payload) { return StuffDoggiPacket(payload.data(), payload.size()); }

TEST(DoggicamEncoder, StuffsTheThreeMarkerBytes) {
  const uint8_t payload[] = {0x01, 0xC0, 0xC1, 0x7D, 0x20};
  EXPECT_EQ(StuffDoggiPacket(payload, sizeof payload), std::string("\xC0\x01\x7D\xE0\x7D\xE1\x7D\x5D\x20\xC1", 10));
}

TEST(DoggicamDecoder, DecodesTheFieldsOfThePayload) {
  struct Row {
    const char* name;
    std::vector<std::pair<size_t, uint8_t>> set;  // payload bytes, the rest zero
    void (*check)(const DoggiPacket&);
  };
  const std::vector<Row> rows = {
      {"pan 00 09 C4",
       {{7, 0x00}, {8, 0x09}, {9, 0xC4}},
       [](const DoggiPacket& p) {
         EXPECT_EQ(p.pan, 2500);
         EXPECT_EQ(DoggiPacket::RawCount(p.pan), 40000);
         EXPECT_EQ(DoggiPacket::Position(p.pan), 1.0f);
       }},
      {"pan FF F6 3C",
       {{7, 0xFF}, {8, 0xF6}, {9, 0x3C}},
       [](const DoggiPacket& p) { EXPECT_EQ(DoggiPacket::Position(p.pan), -1.0f); }},
      {"tilt, roll, sled at their offsets",
       {{12, 0x01}, {15, 0x02}, {16, 0x80}},
       [](const DoggiPacket& p) {
         EXPECT_EQ(p.tilt, 1);
         EXPECT_EQ(p.roll, 2);
         EXPECT_EQ(p.sled, -0x800000);
       }},
      {"focus 01 00",
       {{1, 0x01}, {2, 0x00}},
       [](const DoggiPacket& p) {
         EXPECT_EQ(DoggiPacket::Shown(p.focus), 4096);
         EXPECT_EQ(DoggiPacket::RawCount16(p.focus), 65536);
       }},
      {"iris and zoom",
       {{3, 0xFF}, {4, 0xFF}, {5, 0x00}, {6, 0x02}},
       [](const DoggiPacket& p) {
         EXPECT_EQ(p.iris, 0xFFFF);
         EXPECT_EQ(DoggiPacket::Shown(p.iris), 0xFFFF * 16);
         EXPECT_EQ(p.zoom, 2);
       }},
      {"checksum example",
       {{3, 0x01}, {23, 0x01}},
       [](const DoggiPacket& p) {
         EXPECT_EQ(p.checksum, 1u);
         EXPECT_EQ(p.computedChecksum, 1u);
         EXPECT_TRUE(p.checksumOk);
       }},
      {"checksum wraps modulo 2^32",
       {{0, 0xFF}, {4, 0xFF}, {4, 0x01}, {20, 0x00}},
       [](const DoggiPacket& p) {
         EXPECT_EQ(p.computedChecksum, 0xFF000000u + 0x01000000u);  // wraps to 0
         EXPECT_TRUE(p.checksumOk);
       }},
      {"a marker byte in a field travels escaped",
       {{0, 0xC0}, {8, 0xC1}, {9, 0x7D}},
       [](const DoggiPacket& p) {
         EXPECT_EQ(p.first, 0xC0);
         EXPECT_EQ(p.pan, 0xC17D);
         EXPECT_EQ(p.size, 24u);
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    DoggiPayload payload{};
    for (const auto& [offset, value] : row.set) payload[offset] = value;
    const std::vector<DoggiPacket> packets = Decode(Packet(payload));
    ASSERT_EQ(packets.size(), 1u);
    EXPECT_EQ(packets[0].bytes, payload);
    row.check(packets[0]);
  }
}

TEST(DoggicamDecoder, EscapeE0IsOneC0Byte) {
  std::string stream = "\xC0\x7D\xE0" + std::string(23, '\x00') + "\xC1";
  const std::vector<DoggiPacket> packets = Decode(stream);
  ASSERT_EQ(packets.size(), 1u);
  EXPECT_EQ(packets[0].first, 0xC0);
  EXPECT_EQ(packets[0].size, 24u);
}

TEST(DoggicamDecoder, MalformedInput) {
  DoggiFields fields;
  fields.pan = DoggiFields::Count(1.0);
  const std::string good = EncodeDoggiPacket(fields);
  const std::string body = good.substr(1, good.size() - 2);  // no markers
  DoggiPayload wrong = EncodeDoggiPayload(fields, 0xDEADBEEF);
  struct Row {
    const char* name;
    std::string stream;
    size_t decoded;
    uint64_t bad;
    uint64_t dropped;
  };
  const std::vector<Row> rows = {
      {"first packet into an empty stream", good, 1, 0, 0},
      {"two packets in one chunk", good + good, 2, 0, 0},
      {"garbage before and between", "xy" + good + "z" + good, 2, 0, 3},
      {"wrong checksum is decoded", Packet(wrong), 1, 0, 0},
      {"truncated packet is bad, not stale", "\xC0" + body.substr(0, 10) + "\xC1" + good, 1, 1, 0},
      {"empty packet", "\xC0\xC1" + good, 1, 1, 0},
      {"escape at the end", "\xC0" + body + "\x7D\xC1" + good, 1, 1, 0},
      {"escape before a start byte", "\xC0" + body + "\x7D" + good, 1, 1, 0},
      {"packet cut off by the next start", "\xC0" + body.substr(0, 12) + good, 1, 1, 0},
      {"end byte without a start", "\xC1" + good, 1, 0, 1},
      {"longer payload, first 24 bytes read", "\xC0" + body + "abc\xC1", 1, 0, 0},
      {"payload longer than the buffer", "\xC0" + std::string(300, 'a') + "\xC1" + good, 1, 1, 44},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    DoggicamDecoder decoder;
    const std::vector<DoggiPacket> packets = Decode(decoder, row.stream);
    EXPECT_EQ(packets.size(), row.decoded);
    EXPECT_EQ(decoder.Counters().recordsBad, row.bad);
    EXPECT_EQ(decoder.Counters().bytesDropped, row.dropped);
    for (const DoggiPacket& p : packets) EXPECT_EQ(p.pan, 2500);
  }
}

TEST(DoggicamDecoder, EveryPacketDecodedWhateverTheChunks) {
  const int kPackets = 1000;
  std::string stream;
  for (int i = 0; i < kPackets; ++i) {
    DoggiFields f;
    f.first = static_cast<uint8_t>(i);
    f.focus = static_cast<uint16_t>(0xC000 + i);  // marker bytes in the fields: escapes
    f.zoom = static_cast<uint16_t>(0x7DC1);
    f.pan = DoggiFields::Count(-90.0 + 0.1 * i);
    f.tilt = i;
    f.sled = -i;
    stream += EncodeDoggiPacket(f);
  }
  const std::vector<DoggiPacket> whole = Decode(stream);
  ASSERT_EQ(whole.size(), static_cast<size_t>(kPackets));
  EXPECT_EQ(whole.back().tilt, kPackets - 1);
  EXPECT_EQ(whole.back().pan, DoggiFields::Count(-90.0 + 0.1 * (kPackets - 1)));
  for (const DoggiPacket& p : whole) ASSERT_TRUE(p.checksumOk);

  std::mt19937 random(99u);
  std::vector<size_t> randomCuts;
  for (size_t total = 0; total < stream.size();) {
    randomCuts.push_back(std::uniform_int_distribution<size_t>(1, 200)(random));
    total += randomCuts.back();
  }
  const std::vector<std::pair<const char*, std::vector<size_t>>> cuts = {
      {"bytes", std::vector<size_t>(stream.size(), 1)},
      {"13", std::vector<size_t>(stream.size() / 13 + 1, 13)},
      {"90", std::vector<size_t>(stream.size() / 90 + 1, 90)},
      {"1024", std::vector<size_t>(stream.size() / 1024 + 1, 1024)},
      {"random", randomCuts},
  };
  for (const auto& [name, sizes] : cuts) {
    SCOPED_TRACE(name);
    const std::vector<DoggiPacket> cut = Decode(stream, sizes);
    ASSERT_EQ(cut.size(), whole.size());
    for (size_t i = 0; i < cut.size(); ++i) {
      ASSERT_EQ(cut[i].bytes, whole[i].bytes) << i;
      ASSERT_EQ(cut[i].size, whole[i].size) << i;
    }
  }
}

}  // namespace
}  // namespace ondrel
