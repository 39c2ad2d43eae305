#pragma once
// The UDP port: a datagram socket bound to a port on all local addresses.
#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "core/net_types.h"
#include "link/link.h"
#include "link/socket_fd.h"

namespace ondrel {

// One datagram of a ReceiveMany: the caller's buffer and capacity, what came in it
// (cut to capacity), the size it had on the wire, and the sender when the system
// named one.
struct ReceivedDatagram {
  char* buffer = nullptr;
  size_t capacity = 0;
  size_t length = 0;
  size_t sentLength = 0;  // more than length when the datagram was cut to the buffer
  Ipv4Endpoint from;
  bool fromKnown = false;
};

class UdpLink : public Link {
 public:
  // Bursts wait in the kernel rather than being dropped while a page decodes.
  static constexpr int kReceiveBufferBytes = 4 * 1024 * 1024;

  UdpLink();

  Status Create();
  Status Bind(uint16_t port);
  Status MakeNonBlocking();
  // Asks for kReceiveBufferBytes; the kernel may grant less, which is not an error.
  void EnlargeReceiveBuffer();

  // Up to count waiting datagrams in one call (count at most kMaxBatch), in arrival
  // order, never waiting; a datagram longer than its buffer is cut, and says so: how
  // many were taken, 0 when none waits.
  static constexpr size_t kMaxBatch = 16;
  Result<size_t> ReceiveMany(ReceivedDatagram* datagrams, size_t count);

  const CaptureInterface& Description() const override { return m_description; }
  uint16_t LocalPort() const override { return m_localPort; }
  bool IsOpen() const override { return m_fd.Valid(); }
  void Watch(ReceivePoll& poll, LinkSink& sink) override;
  // Up to six datagrams; an empty one ends the round, those behind it wait for the
  // next. A batch shorter than asked for drains the socket. The first datagram cut
  // to the buffer is named to the sink, once per link.
  ReceivePoll::RoundEnd ReadRound(LinkSink& sink) override;
  // One datagram to `to`.
  ByteCount Write(const void* data, size_t length, const Ipv4Endpoint& to) override;
  // Shuts the sending side down and closes.
  void Close() override;

  int Fd() const { return m_fd.Get(); }

 private:
  // A batch that came back short took all the socket had: asking again would only
  // be told so. True once for each such batch.
  bool TakeShortBatch() { return std::exchange(m_batchShort, false); }

  SocketFd m_fd;
  uint16_t m_localPort = 0;  // once bound
  CaptureInterface m_description{CaptureLink::Udp, {}, {}};
  // A round's datagrams, taken from the socket in one call; those behind an empty
  // one stay here for the next round. The extra byte of each buffer is room for the
  // terminating byte pages store after a full-size datagram.
  std::array<ReceivedDatagram, kDatagramsPerRound> m_datagrams{};
  std::array<std::array<char, kDatagramBytes + 1>, kDatagramsPerRound> m_buffers{};
  size_t m_held = 0;
  size_t m_next = 0;
  bool m_batchShort = false;  // the last batch had fewer than asked for
  bool m_cutSaid = false;
};

// The separate "Send UDP" sender: an unbound datagram socket; the platform picks
// its local port at the first send.
class UdpSender {
 public:
  Status Create();
  ByteCount SendTo(const Ipv4Endpoint& to, const void* data, size_t length);
  void Close();
  bool IsOpen() const { return m_fd.Valid(); }

 private:
  SocketFd m_fd;
};

}  // namespace ondrel
