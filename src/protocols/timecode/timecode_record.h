#pragma once
// Time code as two sources send it.
//
// Art-Net OpTimeCode, one datagram of 19 bytes or more:
//   0  ID "Art-Net" and a zero byte   14  frames
//   8  opcode 0x9700, little-endian   15  seconds
//  10  version, high byte            16  minutes
//  11  version, low byte (>= 14)     17  hours
//  12  filler, stream id (ignored)   18  type: 0 Film, 1 EBU, 2 DF, 3 SMPTE
//
// Time-code reader record, 10 bytes from its marker:
//   i      0xFF marker
//   i+1..5 ignored
//   i+6    frames   packed BCD, tens in bits 4 and 5
//   i+7    seconds  packed BCD, tens in bits 4 to 7
//   i+8    minutes  packed BCD, tens in bits 4 to 7
//   i+9    hours    packed BCD, tens in bits 4 to 7
// A datagram carries one record (10 to 18 bytes, marker in the first length - 9
// bytes); on a serial line records run on as a stream and are reassembled.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "core/reassembly_buffer.h"

namespace ondrel {

struct Timecode {
  uint8_t hours = 0, minutes = 0, seconds = 0, frames = 0;
  bool operator==(const Timecode&) const = default;
};

constexpr size_t kArtTimecodeSize = 19;
constexpr uint16_t kOpTimeCode = 0x9700;
constexpr int kArtMinVersion = 14;
constexpr size_t kReaderRecordSize = 10;
constexpr uint8_t kReaderMarker = 0xFF;

enum class ArtTimecodeStatus {
  kTooShort,    // fewer than 19 bytes: not an Art-Net time code
  kBadId,       // the first 8 bytes are not "Art-Net\0"
  kBadOpcode,   // an Art-Net packet of another kind
  kOldVersion,  // OpTimeCode, protocol version below 14
  kOk,
};

struct ArtTimecode {
  ArtTimecodeStatus status = ArtTimecodeStatus::kTooShort;
  uint16_t opcode = 0;
  int version = 0;
  uint8_t type = 0;
  Timecode time;  // set when status is kOk
};

ArtTimecode ParseArtTimecode(const uint8_t* data, size_t length);
// The bytes open with the Art-Net ID ("Art-Net" and a zero byte): an Art-Net packet of
// some kind (ArtPoll, ArtSync and others are shorter than a time code), never a
// reader record.
bool StartsWithArtNetId(const uint8_t* data, size_t length);
// "Film (24fps)", "EBU (25fps)", "DF (29.97fps)", "SMPTE (30fps)" or "Unknown".
std::string_view ArtTimecodeTypeText(uint8_t type);
std::array<uint8_t, kArtTimecodeSize> EncodeArtTimecode(const Timecode& time, uint8_t type, int version = 14);

// 10 x tens + units, with the tens from the bits the record gives each field.
Timecode DecodeReaderTime(const uint8_t* bcd);
// The record of one datagram: the first marker among bytes 0 to length - 10, or
// nothing (also for lengths outside 10 to 18).
std::optional<Timecode> ParseReaderRecord(const uint8_t* data, size_t length);
// A record with ignored bytes of zero; each field must be 0 to 99.
std::array<uint8_t, kReaderRecordSize> EncodeReaderRecord(const Timecode& time);

// Reader records from a serial line: a record split across reads is put back together.
// Bytes before a marker are discarded as garbage; a marker waits for its nine bytes.
class ReaderRecordStream {
 public:
  // Feeds bytes; returns the last record completed by them, if any.
  std::optional<Timecode> Feed(const uint8_t* data, size_t length);
  uint32_t RecordCount() const { return m_records; }
  uint64_t DroppedBytes() const { return m_buffer.DroppedBytes(); }
  void Reset() { m_buffer.Clear(); }

 private:
  ReassemblyBuffer<64> m_buffer{OverflowRule::kRejectNew};
  uint32_t m_records = 0;  // wraps after 2^32 records
};

}  // namespace ondrel
