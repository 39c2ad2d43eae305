#include "protocols/rt_output/rt_output_encoder.h"

#include "core/byte_writer.h"

namespace ondrel {
namespace {

int Axes(const RtFrameWords& frame) { return frame.axes < 9 ? 9 : frame.axes > 16 ? 16 : frame.axes; }

}  // namespace

RtFrameWords& RtFrameWords::SetFloat(int k, float value) {
  if (k >= 0 && k < 16) words[static_cast<size_t>(k)] = FloatBits(value);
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
  ByteAppender append(out);
  append.U8(frame.syncFirst);
  append.Bytes("\x00\x80\x7f", 3);
  for (int k = 0; k < Axes(frame); ++k) append.U32Le(frame.words[static_cast<size_t>(k)]);
  append.U32Le(checksum);
  return out;
}

}  // namespace ondrel
