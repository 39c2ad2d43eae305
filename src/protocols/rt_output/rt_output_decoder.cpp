#include "protocols/rt_output/rt_output_decoder.h"

#include <bit>
#include <cmath>
#include <cstring>

#include "core/byte_reader.h"
#include "core/byte_writer.h"

namespace ondrel {
float RtOutputDecoder::ShownValue(float value) {
  if (value < -kValueLimit) {
    value = -kValueLimit;
  } else if (value > kValueLimit) {
    value = kValueLimit;
  }
  if (std::fabs(value) < kZeroBelow) value = 0.0f;
  return value;
}

uint32_t RtOutputDecoder::XorChecksum(const uint8_t* p, int count) {
  uint32_t sum = 0;
  for (int k = 0; k < count; ++k) sum ^= LoadU32Le(p + 4 * k);
  return sum;
}

void RtOutputDecoder::Parse(const uint8_t* p, int axes, RtFrame& frame) {
  frame.axes = axes;
  frame.syncFirst = p[0];
  const uint8_t* words = p + 4;
  frame.frameCount = static_cast<int16_t>(LoadU16Le(p + 34));
  frame.checksum = LoadU32Le(words + 4 * axes);
  frame.computedChecksum = XorChecksum(words, axes);
  frame.checksumOk = frame.checksum == frame.computedChecksum;

  // The float words go out as they are shown; each change made to a word is folded
  // into the forwarded checksum, so it keeps the verdict the received one had. The
  // frame count word is no float: clamped or zeroed it would lose the count.
  uint32_t change = 0;
  uint8_t* out = frame.forward.data();
  for (int k = 0; k < axes; ++k) {
    const uint32_t word = LoadU32Le(words + 4 * k);
    frame.words[static_cast<size_t>(k)] = word;
    uint32_t shownWord = word;
    if (k < axes - 1) {
      const float shown = ShownValue(FloatFromBits(word));
      frame.values[static_cast<size_t>(k)] = shown;
      if (k != kFrameCountWord) shownWord = std::bit_cast<uint32_t>(shown);
    } else {
      frame.intWord = word;
      frame.values[static_cast<size_t>(k)] = FloatFromBits(word);
    }
    change ^= word ^ shownWord;
    StoreU32Le(out + 4 * k, shownWord);
  }
  StoreU32Le(out + 4 * axes, frame.checksum ^ change);
  std::memcpy(out + 4 * axes + 4, p + FrameLength(axes), 4);
  frame.forwardLength = FrameLength(axes);
}

void RtOutputDecoder::SetAxes(int axes) { m_axes = axes < kMinAxes ? kMinAxes : axes > kMaxAxes ? kMaxAxes : axes; }

void RtOutputDecoder::Feed(ByteSpan bytes, RecordSink<RtFrame> sink) {
  m_counters.bytesIn += bytes.size();
  while (!bytes.empty()) {
    // Taken in turns (kRejectNew): frames are decoded between turns, so nothing is lost.
    const size_t taken = m_buffer.AppendWhatFits(bytes.data(), bytes.size());
    bytes = bytes.subspan(taken);
    while (Next()) sink(m_frame);
    if (taken == 0) break;  // cannot happen: Next leaves less than a frame and a sync word buffered
  }
  m_counters.bytesDropped = m_buffer.DroppedBytes();
}

bool RtOutputDecoder::Next() {
  RtFrame& frame = m_frame;
  const size_t size = m_buffer.size();
  const uint8_t* bytes = m_buffer.data();
  size_t sync = 0;
  while (sync + 4 <= size && !IsSync(bytes + sync)) ++sync;
  if (sync + 4 > size) {
    // No sync word: only the last three bytes may still begin one.
    if (size > 3) m_buffer.Discard(size - 3);
    return false;
  }
  if (sync > 0) m_buffer.Discard(sync);
  if (m_buffer.size() < DecodeLength(m_axes)) return false;

  Parse(m_buffer.data(), m_axes, frame);
  for (int k = 0; k < m_axes; ++k) {
    const size_t i = static_cast<size_t>(k);
    frame.velocities[i] = (frame.values[i] - m_previous[i]) * kVelocityScale;
    m_previous[i] = frame.values[i];
  }
  ++m_counters.recordsDecoded;
  if (!frame.checksumOk) ++m_counters.recordsBad;
  m_buffer.Consume(FrameLength(m_axes));
  return true;
}

}  // namespace ondrel
