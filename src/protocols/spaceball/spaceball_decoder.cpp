#include "protocols/spaceball/spaceball_decoder.h"

namespace ondrel {

void SpaceballDecoder::Feed(ByteSpan bytes, RecordSink<SpaceballPacket> sink) {
  m_counters.bytesIn += bytes.size();
  const uint8_t* data = bytes.data();
  const size_t length = bytes.size();
  SpaceballChunk chunk;
  size_t taken = m_queue.AppendWhatFits(data, length);
  chunk.headCount = m_queue.size() < SpaceballChunk::kHeadSize ? m_queue.size() : SpaceballChunk::kHeadSize;
  for (size_t i = 0; i < chunk.headCount; ++i) chunk.head[i] = m_queue[i];
  chunk.packets = TakePackets(sink);
  // After the packets are out at most 16 bytes remain, so each turn queues at least 84.
  while (taken < length) {
    taken += m_queue.AppendWhatFits(data + taken, length - taken);
    chunk.packets += TakePackets(sink);
  }
  m_chunk = chunk;
  m_counters.bytesDropped = m_queue.DroppedBytes();
}

size_t SpaceballDecoder::TakePackets(RecordSink<SpaceballPacket> sink) {
  size_t count = 0;
  while (!m_queue.empty()) {
    const size_t size = PacketLength(m_queue[0]);
    if (m_queue.size() < size) break;
    SpaceballPacket packet;
    packet.length = static_cast<uint8_t>(size);
    m_queue.TakeFrame(packet.bytes.data(), size);
    ++m_counters.recordsDecoded;
    sink(packet);
    ++count;
  }
  return count;
}

}  // namespace ondrel
