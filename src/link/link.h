#pragma once
// One open link as the link session reads and writes it. Opening is each transport's
// own (a serial port needs its settings, a socket an address); once open, every link
// is watched, read round by round, written and closed the same way, so the session
// records and replays any of them alike. A new transport is one class behind this
// interface and one open operation.
#include <cstddef>
#include <cstdint>
#include <string>

#include "capture/capture_format.h"
#include "core/net_types.h"
#include "core/result.h"
#include "link/receive_poll.h"

namespace ondrel {

// Bounds of one read round: a serial or TCP read takes up to 90 bytes, a datagram
// read up to 1024, and a round takes at most six datagrams.
constexpr size_t kStreamReadBytes = 90;
constexpr size_t kDatagramBytes = 1024;
constexpr int kDatagramsPerRound = 6;

// Where a link's read round hands what it read, and how it ended.
class LinkSink {
 public:
  virtual ~LinkSink() = default;
  // A read round begins (rounds are counted from here; a replay that is woken before
  // its time begins none).
  virtual void OnRoundStart() = 0;
  // A replay's round: the recorded time of its first record (microseconds, the
  // capture's clock), before its chunks.
  virtual void OnReplayRound(uint64_t recordedUs) = 0;
  // A stepped replay has handed over a round that is not its last: it is shown
  // before the next one is read.
  virtual void OnReplayStep() = 0;
  // A datagram came from this sender (said before its bytes, and for an empty one too).
  virtual void OnDatagramSender(const Ipv4Endpoint& from) = 0;
  // Bytes read. data[length] may be written (pages store a terminating byte there).
  virtual void OnChunk(char* data, size_t length) = 0;
  // Something the status line should say; the link goes on.
  virtual void OnNotice(const std::string& text) = 0;
  // The device went away (unplugged): the link will never read again.
  virtual void OnGone() = 0;
  // The other end closed the stream, it failed, or a replay has handed over its last
  // record: why, in words for the status line. The link stays open and quiet.
  virtual void OnEnded(const std::string& why) = 0;
};

class Link {
 public:
  virtual ~Link() = default;

  // The link as a capture file's interface block names it (for a replay, that of the
  // record last handed over). Its kind says which of a page's writes it takes.
  virtual const CaptureInterface& Description() const = 0;
  virtual CaptureLink Kind() const { return Description().link; }
  // The local port datagrams come to (0 for streams): a recorded datagram's destination.
  virtual uint16_t LocalPort() const { return 0; }

  virtual bool IsOpen() const = 0;
  // Has poll run ReadRound(sink) whenever data may be waiting.
  virtual void Watch(ReceivePoll& poll, LinkSink& sink) = 0;
  // One bounded read round: what it read goes to sink, chunk by chunk.
  virtual ReceivePoll::RoundEnd ReadRound(LinkSink& sink) = 0;
  // One write that never waits, so it may take fewer bytes; to is a datagram's
  // destination (streams ignore it).
  virtual ByteCount Write(const void* data, size_t length, const Ipv4Endpoint& to) = 0;
  // After OnGone: tries to open the same device with the same settings again.
  virtual Status Reopen() { return Status::Failure(0, "this link cannot be reopened"); }
  virtual void Close() = 0;
};

}  // namespace ondrel
