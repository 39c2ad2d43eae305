#pragma once
// Real-time axis data output of the motion-control software: one frame per control
// cycle, one value per axis.
//
// A frame, N axes (9 to 16), every multi-byte field little-endian:
//   0       sync word: 0x00 or 0x10, then 0x00 0x80 0x7F (the first form is +infinity)
//   4       value words 0 to N-1: words 0 to N-2 are floats, word N-1 a 32-bit integer
//   34      frame count, signed 16-bit: the upper half of value word 7 (bits 8 to 15
//           of that word hold the run state), forwarded as received
//   4 + 4N  checksum: XOR of the N value words
// A frame is 4N + 8 bytes; the next frame's sync word follows at once.
//
// Framing: a frame starts at a sync word and is decoded once its 4N + 8 bytes and the
// four bytes after it (normally the next sync word, which closes the forwarded
// datagram) are buffered; the search goes on from the frame's end. Bytes before a sync
// word are dropped (counted). A frame whose checksum fails is still decoded and counted
// bad. Every complete frame is decoded, whatever the chunks the stream came in; the
// last frame of a stream waits for the next sync word.
//
// Counters: every frame decoded is handed on and counted in recordsDecoded, a failed
// checksum among them also in recordsBad; bytes before a sync word are bytesDropped.
#include <array>
#include <cstddef>
#include <cstdint>

#include "core/decoder.h"
#include "core/reassembly_buffer.h"

namespace ondrel {

struct RtFrame {
  static constexpr int kMaxAxes = 16;
  static constexpr size_t kMaxLength = 4 * kMaxAxes + 8;

  int axes = 0;
  uint8_t syncFirst = 0;                   // 0x00 or 0x10
  std::array<uint32_t, kMaxAxes> words{};  // as received
  uint32_t checksum = 0;                   // as received
  uint32_t computedChecksum = 0;           // XOR of the words as received
  bool checksumOk = false;
  int16_t frameCount = 0;
  // Words 0 to N-2 clamped to +-9999999 and zeroed below 0.0001 in magnitude;
  // entry N-1 is the integer word's bit pattern read as a float.
  std::array<float, kMaxAxes> values{};
  uint32_t intWord = 0;                      // word N-1
  std::array<float, kMaxAxes> velocities{};  // (value - previous frame's value) x 50
  // The datagram to forward, 4N + 8 bytes: the value words as shown (word 7, the frame
  // count, and the integer word as received), the checksum corrected by what clamping
  // changed (a good frame stays good, a bad one stays bad), then the four bytes after
  // the frame (the next sync word).
  std::array<uint8_t, kMaxLength> forward{};
  size_t forwardLength = 0;
};

class RtOutputDecoder {
 public:
  static constexpr int kMinAxes = 9;
  static constexpr int kMaxAxes = RtFrame::kMaxAxes;
  static constexpr size_t kBufferSize = 256;
  static constexpr float kValueLimit = 9999999.0f;
  static constexpr float kZeroBelow = 0.0001f;
  static constexpr float kVelocityScale = 50.0f;  // frames per second
  // Value word 7: frame count in the upper half, run state in bits 8 to 15. It is shown
  // as a float like its neighbours but forwarded exactly as received.
  static constexpr int kFrameCountWord = 7;

  static constexpr size_t FrameLength(int axes) { return 4 * static_cast<size_t>(axes) + 8; }
  // A frame is decoded once this many bytes are buffered: the frame and the next sync word.
  static constexpr size_t DecodeLength(int axes) { return FrameLength(axes) + 4; }
  // At p: 0x00 or 0x10, 0x00, 0x80, 0x7F. The caller ensures four bytes.
  static bool IsSync(const uint8_t* p) { return (p[0] & 0xEF) == 0 && p[1] == 0 && p[2] == 0x80 && p[3] == 0x7F; }
  // Clamps to +-9999999 (NaN stays NaN), then zeroes magnitudes below 0.0001.
  static float ShownValue(float value);
  // XOR of count little-endian words at p.
  static uint32_t XorChecksum(const uint8_t* p, int count);
  // Decodes the frame at p, without velocities; DecodeLength(axes) bytes are read.
  static void Parse(const uint8_t* p, int axes, RtFrame& frame);

  // Axis count, limited to 9 to 16; the buffered bytes are kept.
  void SetAxes(int axes);
  int Axes() const { return m_axes; }

  using Record = RtFrame;
  // The whole chunk: appended in turns and every frame it completes handed to the sink
  // in order, so no chunk size can overflow the buffer.
  void Feed(ByteSpan bytes, RecordSink<RtFrame> sink);
  const DecoderCounters& Counters() const { return m_counters; }
  // The last frame decoded (axes 0 before the first).
  const RtFrame& Last() const { return m_frame; }
  size_t Buffered() const { return m_buffer.size(); }

 private:
  // Decodes the next complete frame in the buffer into m_frame; false when there is none yet.
  bool Next();

  ReassemblyBuffer<kBufferSize> m_buffer{OverflowRule::kRejectNew};
  int m_axes = kMinAxes;
  std::array<float, kMaxAxes> m_previous{};
  RtFrame m_frame;
  DecoderCounters m_counters;
};

static_assert(StreamDecoder<RtOutputDecoder>);

}  // namespace ondrel
