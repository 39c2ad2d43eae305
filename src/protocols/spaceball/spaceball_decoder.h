#pragma once
// Spaceball packets on a serial stream.
//
// A packet carries its own length in the low nibble of its first byte:
//   byte 0       (length - 2) in bits 0..3; bits 4..7 belong to the packet
//   bytes 1..    the rest of the packet, (byte0 & 0x0F) + 1 bytes
// so a packet is 2 to 17 bytes and the next one starts right behind it. Nothing else
// marks a packet's start: framing holds only while no byte is lost.
//
// Received bytes wait in a 100-byte queue. Every whole packet at its front is taken
// out as soon as it is there, so the queue never holds more than 16 bytes between
// chunks; a chunk larger than the free room is queued in turns, packets taken between
// the turns, and no byte is ever dropped.
//
// Counters: every packet is handed on and counted in recordsDecoded; nothing marks a
// packet bad, and no byte is dropped.
#include <array>
#include <cstddef>
#include <cstdint>

#include "core/decoder.h"
#include "core/reassembly_buffer.h"

namespace ondrel {

struct SpaceballPacket {
  std::array<uint8_t, 17> bytes{};
  uint8_t length = 0;  // 2 to 17
};

// What a chunk left to show: the queue's first bytes once the chunk's first part was
// queued, before any packet was taken out.
struct SpaceballChunk {
  static constexpr size_t kHeadSize = 8;
  std::array<uint8_t, kHeadSize> head{};
  size_t headCount = 0;  // how many of head are queued bytes (the rest are not)
  size_t packets = 0;    // whole packets taken out during this chunk
};

class SpaceballDecoder {
 public:
  static constexpr size_t kQueueSize = 100;
  static constexpr size_t kMinPacket = 2;
  static constexpr size_t kMaxPacket = 17;

  static constexpr size_t PacketLength(uint8_t first) { return (first & 0x0Fu) + 2u; }

  using Record = SpaceballPacket;
  // Queues one chunk and hands every whole packet to the sink.
  void Feed(ByteSpan bytes, RecordSink<SpaceballPacket> sink);
  const DecoderCounters& Counters() const { return m_counters; }
  // What the last chunk left to show (the page shows the queue's head per chunk).
  const SpaceballChunk& LastChunk() const { return m_chunk; }
  size_t Queued() const { return m_queue.size(); }

 private:
  size_t TakePackets(RecordSink<SpaceballPacket> sink);

  ReassemblyBuffer<kQueueSize> m_queue{OverflowRule::kRejectNew};
  SpaceballChunk m_chunk;
  DecoderCounters m_counters;
};

static_assert(StreamDecoder<SpaceballDecoder>);

}  // namespace ondrel
