#pragma once
// FreeD D1 message: a camera head's pan, tilt and roll, its position, zoom and focus.
//
// 29 bytes, multi-byte fields big-endian (most significant byte first):
//   0  type (0xD1; not examined)      14  Y       3, signed, 1/64000 m
//   1  camera id                      17  Z       3, signed, 1/64000 m
//   2  pan    3, signed, 1/32768 deg  20  zoom    3, signed
//   5  tilt   3, signed, 1/32768 deg  23  focus   3, signed
//   8  roll   3, signed, 1/32768 deg  26  user byte 1
//  11  X      3, signed, 1/64000 m    27  user byte 2
//                                     28  checksum (not read)
// The checksum of a message is 0x40 minus the sum of bytes 0 to 27, modulo 256. The
// decoder computes it for display and does not compare it with byte 28: the user
// compares it with the sender's.
//
// Framing is the datagram's: each chunk of exactly 29 bytes is one message. Nothing in
// a message marks its start, so a stream split or joined by a serial link is not
// reassembled. The encoder beside this decoder (freed_encoder.h) builds messages.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "core/decoder.h"

namespace ondrel {

struct FreedMessage {
  uint8_t type = 0;
  uint8_t cameraId = 0;
  // The 24-bit fields, sign-extended.
  int32_t rawPan = 0, rawTilt = 0, rawRoll = 0;
  int32_t rawX = 0, rawY = 0, rawZ = 0;
  int32_t zoom = 0;
  int32_t focus = 0;
  uint8_t userByte1 = 0, userByte2 = 0;
  uint8_t checksumByte = 0;      // as sent
  uint8_t computedChecksum = 0;  // from bytes 0 to 27
  // Converted in single precision: degrees and metres.
  float pan = 0, tilt = 0, roll = 0;
  float x = 0, y = 0, z = 0;

  bool operator==(const FreedMessage&) const = default;
};

// The message of one datagram. A datagram is a message only when it is exactly
// FreedDecoder::kSize bytes long; anything else gives nothing.
std::optional<FreedMessage> ParseFreed(ByteSpan datagram);

// The layout's constants and conversions.
class FreedDecoder {
 public:
  static constexpr size_t kSize = 29;
  static constexpr size_t kChecksumOffset = 28;

  // 0x40 minus the sum of the first count bytes, modulo 256 (count is 28 for a message).
  static uint8_t Checksum(const uint8_t* bytes, size_t count);
  // A sign-extended 24-bit field in degrees (angles) or metres (positions).
  static float AngleFromRaw(int32_t raw);
  static float PositionFromRaw(int32_t raw);
};

}  // namespace ondrel
