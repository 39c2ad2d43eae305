#pragma once
// The deck side of the Sony 9-pin protocol (frames in vtr_frame.h): bytes and the
// clock in, reply bytes and display texts out. No I/O and no clock of its own.
//
// Every whole frame received is answered at once, in order; a partial frame waits for
// its remaining bytes. A bad checksum is answered with NAK 0x04, an undefined command
// with NAK 0x01 (NAK: 11 12 e ck, ck = 0x23 + e).
//
// The tape position is a frame counter within one day (25 frames a second for the
// time code) that runs at speed x 30 frames a second of real time while the transport
// moves. It is computed from the counter and the time of the last transport change, so
// no fraction is lost whatever the poll rate.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/decoder.h"
#include "protocols/vtr/vtr_frame.h"

namespace ondrel {

enum class VtrField { kStatus, kError, kCode, kTime };
enum class VtrButton { kStop, kPlay, kFastButton, kReverseButton };

// NAK error bits.
constexpr uint8_t kVtrNakUndefinedCommand = 0x01;
constexpr uint8_t kVtrNakChecksumError = 0x04;

class VtrSink {
 public:
  virtual ~VtrSink() = default;
  // One whole reply frame, to be sent at once.
  virtual void Reply(const uint8_t* bytes, size_t length) = 0;
  // A text for one of the page's fields; after the reply it belongs to.
  virtual void Show(VtrField field, std::string_view text) = 0;
};

struct VtrTimecode {
  int hours = 0, minutes = 0, seconds = 0, frames = 0;
};

class VtrMachine {
 public:
  static constexpr int64_t kFramesPerSecond = 25;  // how the time code reads the counter
  static constexpr int64_t kFramesPerDay = 24 * 3600 * kFramesPerSecond;
  static constexpr int64_t kTapeFramesPerSecond = 30;  // how fast the counter runs at speed 1

  // Frames the bytes (VtrFrameDecoder) and answers each whole command.
  void Feed(ByteSpan bytes, uint64_t nowMs, VtrSink& sink);
  // The page's Stop, Play, "<<" (speed 5) and ">>" (speed -5) buttons.
  void Press(VtrButton button, uint64_t nowMs);

  // The counter at nowMs, 0 to kFramesPerDay - 1.
  int64_t Counter(uint64_t nowMs) const;
  // Sets the counter (held within the day, a negative count wrapping to its end).
  void SetCounter(int64_t frames, uint64_t nowMs);
  bool Moving() const { return m_moving; }
  int Speed() const { return m_speed; }
  size_t Pending() const { return m_frames.Pending(); }
  const DecoderCounters& FrameCounters() const { return m_frames.Counters(); }

  uint32_t AnsweredCount() const { return m_answered; }
  uint32_t ChecksumErrors() const { return m_checksumErrors; }
  uint32_t UnknownCommands() const { return m_unknown; }

  static VtrTimecode TimecodeOf(int64_t counter);
  // v + 6 x (v / 10): 59 becomes 0x59.
  static uint8_t ToBcd(int value);
  static int FromBcd(uint8_t byte) { return (byte >> 4) * 10 + (byte & 0x0F); }

 private:
  void Answer(const VtrFrame& frame, uint64_t nowMs, VtrSink& sink);
  void Execute(const uint8_t* frame, uint64_t nowMs, VtrSink& sink);
  void SetTransport(bool moving, int speed, uint64_t nowMs);
  void SendTime(uint64_t nowMs, VtrSink& sink);

  VtrFrameDecoder m_frames;
  int64_t m_anchorCounter = 0;  // the counter at m_anchorMs
  uint64_t m_anchorMs = 0;      // the last transport change
  bool m_moving = false;
  int m_speed = 0;  // signed multiple of play speed
  uint32_t m_answered = 0;  // these wrap after 2^32
  uint32_t m_checksumErrors = 0;
  uint32_t m_unknown = 0;
};

}  // namespace ondrel
