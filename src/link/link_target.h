#pragma once
// The outbound link: where a generator or a re-send writes, named by one text
//   udp:HOST:PORT          datagrams to HOST:PORT (one Send is one datagram)
//   tcp:HOST:PORT          a client connection to HOST:PORT
//   tcp-listen:HOST:PORT   listens on HOST:PORT and serves the one client that connects
//                          (PORT 0 takes a free port; LocalPort says which)
//   serial:DEVICE[:SPEED]  a serial device, raw 8N1 at SPEED bit/s (default 38400)
// HOST is a dotted IPv4 address or "localhost". Sends and receives are bounded in time;
// nothing here waits without a deadline.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/net_types.h"
#include "core/result.h"
#include "link/socket_fd.h"

namespace ondrel {

struct LinkTarget {
  enum class Kind { Udp, Tcp, TcpListen, Serial };
  Kind kind = Kind::Udp;
  Ipv4Endpoint endpoint;      // Udp, Tcp, TcpListen
  std::string device;         // Serial
  int bitsPerSecond = 38400;  // Serial
  bool operator==(const LinkTarget&) const = default;
};

// Parses a target text; a failure's message is a one-line reason.
Result<LinkTarget> ParseLinkTarget(std::string_view text);
// The target as text, in the form ParseLinkTarget reads.
std::string LinkTargetText(const LinkTarget& target);

class OutboundLink {
 public:
  // How long a stream Send may wait for room before it gives up (a stalled reader).
  static constexpr int kSendWaitMs = 1000;

  OutboundLink(const OutboundLink&) = delete;
  OutboundLink& operator=(const OutboundLink&) = delete;
  ~OutboundLink();

  // Opens the target (a tcp client connects within connectTimeoutMs; a listener only
  // binds and listens; a serial device is set to raw 8N1 at its speed and read back).
  // A failure's message is one line naming the target.
  static Result<std::unique_ptr<OutboundLink>> Open(const LinkTarget& target, int connectTimeoutMs = 3000);

  const LinkTarget& Target() const { return m_target; }
  // The port a tcp-listen target listens on (the one taken when it asked for 0).
  uint16_t LocalPort() const;
  // A listener: waits up to timeoutMs for its client; true once one is connected.
  // Every other kind is connected from the start.
  bool WaitForPeer(int timeoutMs);
  bool HasPeer() const;

  // Sends all of the bytes: one datagram, or the whole run on a stream (waiting up to
  // kSendWaitMs for room). A failure says what was taken before it.
  ByteCount Send(const void* data, size_t length);
  // Reads what has arrived, waiting up to waitMs for the first byte. 0 bytes without a
  // failure: nothing came in time. A stream whose peer has closed gives ECONNRESET.
  ByteCount Receive(void* buffer, size_t capacity, int waitMs);

 private:
  explicit OutboundLink(const LinkTarget& target) : m_target(target) {}
  int DataFd() const { return m_target.kind == LinkTarget::Kind::TcpListen ? m_peer.Get() : m_fd.Get(); }

  LinkTarget m_target;
  SocketFd m_fd;    // the socket, the listener, or the serial device
  SocketFd m_peer;  // a listener's client
};

// Sends at absolute deadlines measured from one start, so a late send does not push
// the ones after it: message n at rate hz is due at start + n / hz, and a recorded
// message at start + (its time from the first) / speed.
class Pacer {
 public:
  using Clock = std::chrono::steady_clock;

  explicit Pacer(Clock::time_point start = Clock::now()) : m_start(start) {}
  Clock::time_point Start() const { return m_start; }
  // hz <= 0 means as fast as possible: every message is due at the start.
  Clock::time_point AtRate(uint64_t n, double hz) const;
  // speed <= 0 means as fast as possible.
  Clock::time_point AtRecorded(std::chrono::microseconds sinceFirst, double speed) const;
  // Sleeps until the deadline; returns at once when it has passed.
  static void WaitUntil(Clock::time_point deadline);

 private:
  Clock::time_point m_start;
};

}  // namespace ondrel
