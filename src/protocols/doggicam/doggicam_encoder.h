#pragma once
// Builds Doggicam packets (see doggicam_decoder.h for the layout) from values: for
// tests, benchmarks and generators.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace ondrel {

struct DoggiFields {
  uint8_t first = 0;
  uint16_t focus = 0, iris = 0, zoom = 0;
  int32_t pan = 0, tilt = 0, roll = 0, sled = 0;  // 24-bit counts, 2500 per unit
  uint8_t byte19 = 0;

  // The count nearest to a position in units (pan 1.0 is 2500).
  static int32_t Count(double position);
};

using DoggiPayload = std::array<uint8_t, 24>;

// The 24 payload bytes with their checksum, or with the given one (for bad packets).
DoggiPayload EncodeDoggiPayload(const DoggiFields& fields);
DoggiPayload EncodeDoggiPayload(const DoggiFields& fields, uint32_t checksum);
// 0xC0, the payload with 0xC0, 0xC1 and 0x7D escaped, 0xC1.
std::string StuffDoggiPacket(const uint8_t* payload, size_t size);
std::string EncodeDoggiPacket(const DoggiFields& fields);

}  // namespace ondrel
