#include "protocols/timecode/timecode_record.h"

#include <cstring>

#include "core/byte_reader.h"
#include "core/byte_writer.h"

namespace ondrel {
namespace {

constexpr char kArtNetId[8] = {'A', 'r', 't', '-', 'N', 'e', 't', '\0'};

uint8_t Bcd(uint8_t byte, uint8_t tensMask) {
  return static_cast<uint8_t>(((byte >> 4) & tensMask) * 10 + (byte & 0x0F));
}
uint8_t ToBcd(uint8_t value) { return static_cast<uint8_t>((value / 10) << 4 | (value % 10)); }

}  // namespace

bool StartsWithArtNetId(ByteSpan bytes) {
  return bytes.size() >= sizeof kArtNetId && std::memcmp(bytes.data(), kArtNetId, sizeof kArtNetId) == 0;
}

ArtTimecode ParseArtTimecode(ByteSpan datagram) {
  ArtTimecode result;
  if (datagram.size() < kArtTimecodeSize) return result;
  const uint8_t* data = datagram.data();
  if (std::memcmp(data, kArtNetId, sizeof kArtNetId) != 0) {
    result.status = ArtTimecodeStatus::kBadId;
    return result;
  }
  result.opcode = LoadU16Le(data + 8);
  if (result.opcode != kOpTimeCode) {
    result.status = ArtTimecodeStatus::kBadOpcode;
    return result;
  }
  result.version = LoadU16Be(data + 10);
  if (result.version < kArtMinVersion) {
    result.status = ArtTimecodeStatus::kOldVersion;
    return result;
  }
  result.status = ArtTimecodeStatus::kOk;
  result.time = {data[17], data[16], data[15], data[14]};
  result.type = data[18];
  return result;
}

std::string_view ArtTimecodeTypeText(uint8_t type) {
  switch (type) {
    case 0: return "Film (24fps)";
    case 1: return "EBU (25fps)";
    case 2: return "DF (29.97fps)";
    case 3: return "SMPTE (30fps)";
    default: return "Unknown";
  }
}

std::array<uint8_t, kArtTimecodeSize> EncodeArtTimecode(const Timecode& time, uint8_t type, int version) {
  std::array<uint8_t, kArtTimecodeSize> out{};
  ByteWriter w(out.data(), out.size());
  w.Bytes(kArtNetId, sizeof kArtNetId);
  w.U16Le(kOpTimeCode);
  w.U16Be(static_cast<uint16_t>(version));
  w.Skip(2);  // filler
  for (uint8_t field : {time.frames, time.seconds, time.minutes, time.hours, type}) w.U8(field);
  return out;
}

Timecode DecodeReaderTime(const uint8_t* bcd) {
  return {Bcd(bcd[3], 0x0F), Bcd(bcd[2], 0x0F), Bcd(bcd[1], 0x0F), Bcd(bcd[0], 0x03)};
}

std::optional<Timecode> ParseReaderRecord(ByteSpan datagram) {
  const uint8_t* data = datagram.data();
  const size_t length = datagram.size();
  if (length < kReaderRecordSize || length >= kArtTimecodeSize) return std::nullopt;
  for (size_t i = 0; i + kReaderRecordSize <= length; ++i) {
    if (data[i] == kReaderMarker) return DecodeReaderTime(data + i + 6);
  }
  return std::nullopt;
}

std::array<uint8_t, kReaderRecordSize> EncodeReaderRecord(const Timecode& time) {
  return {kReaderMarker,    0, 0, 0, 0, 0, ToBcd(time.frames), ToBcd(time.seconds), ToBcd(time.minutes),
          ToBcd(time.hours)};
}

void ReaderRecordStream::Feed(ByteSpan bytes, RecordSink<Timecode> sink) {
  m_counters.bytesIn += bytes.size();
  while (!bytes.empty()) {
    // Take what fits, then free the room by taking records out: nothing is lost.
    bytes = bytes.subspan(m_buffer.AppendWhatFits(bytes.data(), bytes.size()));
    for (;;) {
      const size_t marker = m_buffer.FindByte(kReaderMarker);
      if (marker == m_buffer.npos) {
        m_buffer.Discard(m_buffer.size());
        break;
      }
      m_buffer.Discard(marker);
      if (m_buffer.size() < kReaderRecordSize) break;
      const Timecode time = DecodeReaderTime(m_buffer.data() + 6);
      ++m_counters.recordsDecoded;
      m_buffer.Consume(kReaderRecordSize);
      sink(time);
    }
  }
  m_counters.bytesDropped = m_buffer.DroppedBytes();
}

}  // namespace ondrel
