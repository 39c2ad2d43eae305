#include "protocols/doggicam/doggicam_decoder.h"

#include <algorithm>

#include "core/byte_reader.h"

namespace ondrel {

uint32_t DoggicamDecoder::Checksum(const uint8_t* payload) {
  uint32_t sum = 0;
  for (size_t offset = 0; offset < 20; offset += 4) sum += LoadU32Be(payload + offset);
  return sum;
}

bool DoggicamDecoder::Parse(const uint8_t* payload, size_t size, DoggiPacket& packet) {
  if (payload == nullptr || size < DoggiPacket::kFieldBytes) return false;
  packet.size = size;
  std::copy_n(payload, DoggiPacket::kFieldBytes, packet.bytes.begin());
  packet.first = payload[0];
  packet.focus = LoadU16Be(payload + 1);
  packet.iris = LoadU16Be(payload + 3);
  packet.zoom = LoadU16Be(payload + 5);
  packet.pan = SignExtend24(LoadU24Be(payload + 7));
  packet.tilt = SignExtend24(LoadU24Be(payload + 10));
  packet.roll = SignExtend24(LoadU24Be(payload + 13));
  packet.sled = SignExtend24(LoadU24Be(payload + 16));
  packet.checksum = LoadU32Be(payload + 20);
  packet.computedChecksum = Checksum(payload);
  packet.checksumOk = packet.checksum == packet.computedChecksum;
  return true;
}

DoggicamDecoder::Ended DoggicamDecoder::Step(uint8_t byte) {
  switch (m_state) {
    case State::kSeek:
      if (byte == kStart) {
        Restart();
      } else {
        ++m_dropped;
      }
      return Ended::kNothing;
    case State::kEscaped:
      // An escape must be followed by a data byte; a marker after it means the
      // packet is broken, and a start byte still opens the next one.
      if (byte == kStart || byte == kEnd) {
        Bad();
        if (byte == kStart) Restart();
        return Ended::kNothing;
      }
      m_state = State::kCollect;
      byte ^= kEscapeXor;
      break;
    case State::kCollect:
      if (byte == kStart) {
        // The packet was cut off: it is lost, the new one starts here.
        if (m_size > 0) ++m_bad;
        Restart();
        return Ended::kNothing;
      }
      if (byte == kEnd) {
        m_state = State::kSeek;
        if (!Parse(m_payload.data(), m_size, m_packet)) {
          ++m_bad;
          ++m_short;
          m_shortSize = m_size;
          return Ended::kShort;
        }
        ++m_packets;
        return Ended::kGood;
      }
      if (byte == kEscape) {
        ++m_escapes;
        m_state = State::kEscaped;
        return Ended::kNothing;
      }
      break;
  }
  if (m_size == m_payload.size()) {
    Bad();  // longer than any packet: lost, and the bytes up to the next start are skipped
    return Ended::kNothing;
  }
  m_payload[m_size++] = byte;
  return Ended::kNothing;
}

}  // namespace ondrel
