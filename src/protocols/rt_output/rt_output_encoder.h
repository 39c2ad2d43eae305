#pragma once
// Builds real-time output frames (see rt_output_decoder.h for the layout) from values:
// for tests, benchmarks and generators.
#include <array>
#include <cstdint>
#include <string>

namespace ondrel {

struct RtFrameWords {
  int axes = 9;
  uint8_t syncFirst = 0x00;
  std::array<uint32_t, 16> words{};

  // Word k as a float's bit pattern.
  RtFrameWords& SetFloat(int k, float value);
  // The integer word, N-1.
  RtFrameWords& SetInt(uint32_t value);
  // The upper half of word 7.
  RtFrameWords& SetFrameCount(int16_t count);
};

// XOR of the first axes words.
uint32_t RtChecksum(const RtFrameWords& frame);
// The frame's 4N + 8 bytes with its checksum (or the given one, for bad frames).
std::string EncodeRtFrame(const RtFrameWords& frame);
std::string EncodeRtFrame(const RtFrameWords& frame, uint32_t checksum);

}  // namespace ondrel
