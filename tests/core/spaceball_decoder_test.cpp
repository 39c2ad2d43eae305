// Spaceball packet framing: the length nibble, the 100-byte queue, and bursts that
// must not lose a byte or a packet boundary.
#include "protocols/spaceball/spaceball_decoder.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "chunk_independence.h"
#include "core/format.h"
#include "protocols/spaceball/spaceball_encoder.h"

namespace ondrel {
namespace {

using Bytes = std::vector<uint8_t>;

std::vector<Bytes> AsBytes(const std::vector<SpaceballPacket>& packets) {
  std::vector<Bytes> out;
  for (const SpaceballPacket& p : packets) out.emplace_back(p.bytes.begin(), p.bytes.begin() + p.length);
  return out;
}

// Mixed packets of every length, seeded so a failure repeats.
std::vector<Bytes> RandomPackets(unsigned seed, size_t count) {
  std::mt19937 random(seed);
  std::vector<Bytes> packets;
  for (size_t i = 0; i < count; ++i) {
    Bytes tail(1 + random() % 16);
    for (uint8_t& b : tail) b = static_cast<uint8_t>(random());
    packets.push_back(EncodeSpaceballPacket(static_cast<uint8_t>(random() % 16), tail));
  }
  return packets;
}

// A sink that keeps every packet.
auto Collect(std::vector<SpaceballPacket>& packets) {
  return [&packets](const SpaceballPacket& p) { packets.push_back(p); };
}

Bytes Join(const std::vector<Bytes>& packets) {
  Bytes all;
  for (const Bytes& p : packets) all.insert(all.end(), p.begin(), p.end());
  return all;
}

TEST(SpaceballDecoder, ChunksOfTheDeviceStream) {
  struct Row {
    const char* name;
    std::vector<Bytes> chunks;
    Bytes head;      // of the last chunk
    size_t packets;  // over all chunks
    size_t queued;
  };
  Bytes tenMore(10, 0x11);
  const std::vector<Row> rows = {
      {"one packet and the start of the next", {{0x44, 1, 2, 3, 4, 5, 6, 7, 8}}, {0x44, 1, 2, 3, 4, 5, 6, 7}, 1, 3},
      {"a packet still short of its length stays", {{0x4A, 0x01}}, {0x4A, 0x01}, 0, 2},
      {"ten more bytes complete it", {{0x4A, 0x01}, tenMore}, {0x4A, 0x01, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11}, 1, 0},
      {"0xF3 asks for five bytes", {{0xF3, 1, 2, 3}}, {0xF3, 1, 2, 3}, 0, 4},
      {"0xF3 and four more", {{0xF3, 1, 2, 3, 4}}, {0xF3, 1, 2, 3, 4}, 1, 0},
      // Every whole packet goes at once, not one per chunk.
      {"three packets in one chunk", {{0x00, 9, 0x01, 8, 7, 0x00, 6}}, {0x00, 9, 0x01, 8, 7, 0x00, 6}, 3, 0},
      {"a 17-byte packet", {Bytes(17, 0x0F)}, Bytes(8, 0x0F), 1, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    SpaceballDecoder decoder;
    std::vector<SpaceballPacket> packets;
    for (const Bytes& chunk : row.chunks) decoder.Feed(chunk, Collect(packets));
    const SpaceballChunk& last = decoder.LastChunk();
    EXPECT_EQ(Bytes(last.head.begin(), last.head.begin() + last.headCount), row.head);
    EXPECT_EQ(packets.size(), row.packets);
    EXPECT_EQ(decoder.Counters().recordsDecoded, row.packets);
    EXPECT_EQ(decoder.Queued(), row.queued);
    EXPECT_EQ(decoder.Counters().bytesDropped, 0u);
  }
}

TEST(SpaceballDecoder, ABurstInOneReadKeepsEveryPacketAndItsFraming) {
  // Far more than the queue holds, in one read: the queue takes it in turns.
  const std::vector<Bytes> sent = RandomPackets(7, 120);
  const Bytes burst = Join(sent);
  ASSERT_GT(burst.size(), 10 * SpaceballDecoder::kQueueSize);
  SpaceballDecoder decoder;
  std::vector<SpaceballPacket> packets;
  decoder.Feed(burst, Collect(packets));
  EXPECT_EQ(AsBytes(packets), sent);
  EXPECT_EQ(decoder.LastChunk().packets, sent.size());
  EXPECT_EQ(decoder.Queued(), 0u);
  EXPECT_EQ(decoder.Counters().bytesDropped, 0u);
}

TEST(SpaceballDecoder, PacketsDoNotDependOnHowTheStreamIsCut) {
  const Bytes packets = Join(RandomPackets(11, 200));
  std::string stream(packets.begin(), packets.end());
  stream.push_back('\x4F');  // an unfinished packet at the end stays queued in every cut
  test::ExpectDecoderChunkIndependent(
      stream, [] { return SpaceballDecoder(); },
      [](const SpaceballPacket& p) { return std::string(p.bytes.begin(), p.bytes.begin() + p.length); },
      {.randomRuns = 8, .maxChunk = 300, .byteByByte = true},
      [](const SpaceballDecoder& decoder) { return Format("queued %zu", decoder.Queued()); });
}

}  // namespace
}  // namespace ondrel
