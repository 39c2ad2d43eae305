#include "protocols/timecode/timecode_record.h"

#include <cstring>

#include "core/byte_reader.h"

namespace ondrel {
namespace {

constexpr char kArtNetId[8] = {'A', 'r', 't', '-', 'N', 'e', 't', '\0'};

uint8_t Bcd(uint8_t byte, uint8_t tensMask) {
  return static_cast<uint8_t>(((byte >> 4) & tensMask) * 10 + (byte & 0x0F));
}
uint8_t ToBcd(uint8_t value) { return static_cast<uint8_t>((value / 10) << 4 | (value % 10)); }

}  // namespace

bool StartsWithArtNetId(const uint8_t* data, size_t length) {
  return data != nullptr && length >= sizeof kArtNetId && std::memcmp(data, kArtNetId, sizeof kArtNetId) == 0;
}

ArtTimecode ParseArtTimecode(const uint8_t* data, size_t length) {
  ArtTimecode result;
  if (data == nullptr || length < kArtTimecodeSize) return result;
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
  std::memcpy(out.data(), kArtNetId, sizeof kArtNetId);
  out[8] = kOpTimeCode & 0xFF;
  out[9] = kOpTimeCode >> 8;
  out[10] = static_cast<uint8_t>(version >> 8);
  out[11] = static_cast<uint8_t>(version);
  out[14] = time.frames;
  out[15] = time.seconds;
  out[16] = time.minutes;
  out[17] = time.hours;
  out[18] = type;
  return out;
}

Timecode DecodeReaderTime(const uint8_t* bcd) {
  return {Bcd(bcd[3], 0x0F), Bcd(bcd[2], 0x0F), Bcd(bcd[1], 0x0F), Bcd(bcd[0], 0x03)};
}

std::optional<Timecode> ParseReaderRecord(const uint8_t* data, size_t length) {
  if (data == nullptr || length < kReaderRecordSize || length >= kArtTimecodeSize) return std::nullopt;
  for (size_t i = 0; i + kReaderRecordSize <= length; ++i) {
    if (data[i] == kReaderMarker) return DecodeReaderTime(data + i + 6);
  }
  return std::nullopt;
}

std::array<uint8_t, kReaderRecordSize> EncodeReaderRecord(const Timecode& time) {
  return {kReaderMarker, 0, 0, 0, 0, 0, ToBcd(time.frames), ToBcd(time.seconds), ToBcd(time.minutes),
          ToBcd(time.hours)};
}

std::optional<Timecode> ReaderRecordStream::Feed(const uint8_t* data, size_t length) {
  std::optional<Timecode> last;
  while (length > 0) {
    // Take what fits, then free the room by taking records out: nothing is lost.
    const size_t taken = m_buffer.Append(data, length < m_buffer.space() ? length : m_buffer.space());
    data += taken;
    length -= taken;
    for (;;) {
      const size_t marker = m_buffer.FindByte(kReaderMarker);
      if (marker == m_buffer.npos) {
        m_buffer.Discard(m_buffer.size());
        break;
      }
      m_buffer.Discard(marker);
      if (m_buffer.size() < kReaderRecordSize) break;
      last = DecodeReaderTime(m_buffer.data() + 6);
      ++m_records;
      m_buffer.Consume(kReaderRecordSize);
    }
  }
  return last;
}

}  // namespace ondrel
