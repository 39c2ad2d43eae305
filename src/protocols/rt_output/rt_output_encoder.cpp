#include "protocols/rt_output/rt_output_encoder.h"

#include <bit>

namespace ondrel {
namespace {

void PutU32Le(std::string& out, uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>(value >> shift));
}

int Axes(const RtFrameWords& frame) { return frame.axes < 9 ? 9 : frame.axes > 16 ? 16 : frame.axes; }

}  // namespace

RtFrameWords& RtFrameWords::SetFloat(int k, float value) {
  if (k >= 0 && k < 16) words[static_cast<size_t>(k)] = std::bit_cast<uint32_t>(value);
  return *this;
}

RtFrameWords& RtFrameWords::SetInt(uint32_t value) {
  words[static_cast<size_t>(Axes(*this) - 1)] = value;
  return *this;
}

RtFrameWords& RtFrameWords::SetFrameCount(int16_t count) {
  words[7] = (words[7] & 0xFFFFu) | static_cast<uint32_t>(static_cast<uint16_t>(count)) << 16;
  return *this;
}

uint32_t RtChecksum(const RtFrameWords& frame) {
  uint32_t sum = 0;
  for (int k = 0; k < Axes(frame); ++k) sum ^= frame.words[static_cast<size_t>(k)];
  return sum;
}

std::string EncodeRtFrame(const RtFrameWords& frame) { return EncodeRtFrame(frame, RtChecksum(frame)); }

std::string EncodeRtFrame(const RtFrameWords& frame, uint32_t checksum) {
  std::string out;
  out.reserve(4 * static_cast<size_t>(Axes(frame)) + 8);
  out.push_back(static_cast<char>(frame.syncFirst));
  out.push_back('\x00');
  out.push_back('\x80');
  out.push_back('\x7f');
  for (int k = 0; k < Axes(frame); ++k) PutU32Le(out, frame.words[static_cast<size_t>(k)]);
  PutU32Le(out, checksum);
  return out;
}

}  // namespace ondrel
