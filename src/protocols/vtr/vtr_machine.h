#pragma once
// The deck side of the Sony 9-pin protocol (frames in vtr_frame.h): bytes and the
// clock in, reply bytes, display texts and log records out. No I/O and no clock of its
// own.
//
// Every whole frame received is answered at once, in order; a partial frame waits for
// its remaining bytes, but no longer than the protocol lets a controller pause between
// the bytes of a command (10 ms): a partial frame older than that is dropped when the
// next byte arrives, so a stray byte costs at most the command it landed in. A bad
// checksum is answered with NAK 0x04, an undefined command with NAK 0x01 (NAK: 11 12 e
// ck, ck = 0x23 + e).
//
// The tape position is a frame counter within one day that runs at the frame rate
// times the speed while the transport moves, and reads as time code at that same
// rate. It is computed from the counter and the time of the last transport change, so
// no fraction is lost whatever the poll rate.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/reassembly_buffer.h"
#include "core/settings.h"
#include "protocols/vtr/vtr_frame.h"
#include "protocols/vtr/vtr_timecode.h"

namespace ondrel {

enum class VtrField { kStatus, kError, kCode, kTime };
// The page's buttons: Stop, Play, "<<" (rewind) and ">>" (fast forward).
enum class VtrButton { kStop, kPlay, kRewindButton, kForwardButton };

// NAK error bits.
constexpr uint8_t kVtrNakUndefinedCommand = 0x01;
constexpr uint8_t kVtrNakChecksumError = 0x04;

enum class VtrLogKind { kReceived, kSent, kDropped };
struct VtrLogEntry {
  uint64_t ms = 0;
  VtrLogKind kind = VtrLogKind::kReceived;
  VtrFrame frame;    // the bytes as they went (a dropped partial: what was held)
  std::string name;  // readable: "Play", "Time sense LTC", "NAK undefined"
};

class VtrSink {
 public:
  virtual ~VtrSink() = default;
  // One whole reply frame, to be sent at once.
  virtual void Reply(const uint8_t* bytes, size_t length) = 0;
  // A text for one of the page's fields; after the reply it belongs to.
  virtual void Show(VtrField field, std::string_view text) = 0;
  // Each command received, reply sent and partial command dropped, in order; after
  // the reply is sent.
  virtual void Log(const VtrLogEntry& /*entry*/) {}
};

// What the transport is doing, as the status bits report it.
enum class VtrMotion { kStop, kPlay, kFastForward, kRewind, kJog, kVar, kShuttle };

// The speed data of jog, var and shuttle (2X 11/12/13, 2X 21/22/23) as a multiple of
// play speed: data N gives 10^(N/32 - 2), N = 64 being play and N = 0 still; a second
// byte N' adds N'/256 of the step to N + 1. count is the number of data bytes (1 or 2;
// 0 reads as still).
double VtrSpeedOfData(const uint8_t* data, size_t count);

class VtrMachine {
 public:
  static constexpr uint64_t kInterByteLimitMs = 10;
  static constexpr double kWindSpeed = 5.0;  // fast forward and rewind
  static constexpr size_t kStatusBytes = 16;

  explicit VtrMachine(VtrFrameRate rate = VtrFrameRate::k25) : m_rate(rate) {}

  void Feed(const uint8_t* data, size_t length, uint64_t nowMs, VtrSink& sink);
  void Press(VtrButton button, uint64_t nowMs);

  // A new frame rate keeps the time code the tape stands at (a frame number the new
  // rate does not have becomes its last one of that second).
  void SetRate(VtrFrameRate rate, uint64_t nowMs);
  VtrFrameRate Rate() const { return m_rate; }

  // The counter at nowMs, 0 to one day of frames less one.
  int64_t Counter(uint64_t nowMs) const;
  VtrTimecode TimecodeAt(uint64_t nowMs) const { return VtrTimecodeOf(Counter(nowMs), m_rate); }
  // Sets the counter (held within the day, a negative count wrapping to its end).
  void SetCounter(int64_t frames, uint64_t nowMs);
  // The tape runs: a moving transport at a speed other than 0.
  bool Moving() const { return m_motion != VtrMotion::kStop && m_speedMicro != 0; }
  double Speed() const { return static_cast<double>(m_speedMicro) / 1e6; }  // signed, x play speed
  VtrMotion Motion() const { return m_motion; }
  // Status bytes 0 to 15 as status sense returns them (table in vtr_machine.cpp).
  std::array<uint8_t, kStatusBytes> StatusBytes() const;
  size_t Pending() const { return m_buffer.size(); }

  uint32_t AnsweredCount() const { return m_answered; }
  uint32_t ChecksumErrors() const { return m_checksumErrors; }
  uint32_t UnknownCommands() const { return m_unknown; }
  uint32_t DroppedPartials() const { return m_droppedPartials; }

  static uint8_t ToBcd(int value) { return VtrToBcd(value); }
  static int FromBcd(uint8_t byte) { return VtrFromBcd(byte); }

 private:
  // What a command did: its name, its reply and the fields it writes (when not empty).
  struct Outcome {
    std::string name;
    VtrFrame reply;
    std::string replyName;
    std::string status, error, time, code;
  };
  void Answer(const uint8_t* frame, size_t length, uint64_t nowMs, VtrSink& sink);
  Outcome Execute(const uint8_t* frame, uint64_t nowMs);
  VtrFrame TimeReply(uint8_t request, uint64_t nowMs, Outcome& out) const;
  VtrFrame StatusReply(uint8_t request, Outcome& out) const;
  void SetTransport(VtrMotion motion, int64_t speedMicro, uint64_t nowMs);
  void CueTo(int64_t counter, uint64_t nowMs);
  void CurrentTime(uint64_t nowMs, uint8_t out[4]) const;

  ReassemblyBuffer<100> m_buffer{OverflowRule::kRejectNew};
  uint64_t m_lastByteMs = 0;  // when the last bytes came
  VtrFrameRate m_rate;
  int64_t m_anchorCounter = 0;  // the counter at m_anchorMs
  uint64_t m_anchorMs = 0;      // the last transport change
  VtrMotion m_motion = VtrMotion::kStop;
  int64_t m_speedMicro = 0;  // signed millionths of play speed
  bool m_reverse = false;
  bool m_cueComplete = false;
  bool m_ejected = false;
  bool m_standby = false;
  bool m_autoMode = false;
  bool m_fullEe = false;
  bool m_editOn = false;
  // BCD time data as the controller set it: 00:00:00:00 until then.
  std::array<uint8_t, 4> m_inPoint{};
  std::array<uint8_t, 4> m_outPoint{};
  std::array<uint8_t, 4> m_prerollTime{};
  uint32_t m_answered = 0;  // these wrap after 2^32
  uint32_t m_checksumErrors = 0;
  uint32_t m_unknown = 0;
  uint32_t m_droppedPartials = 0;
};

}  // namespace ondrel
