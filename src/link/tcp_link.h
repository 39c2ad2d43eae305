#pragma once
// The TCP client link: one non-blocking stream socket to the remote address.
#include <array>
#include <cstddef>

#include "core/net_types.h"
#include "link/link.h"
#include "link/socket_fd.h"

namespace ondrel {

class TcpLink : public Link {
 public:
  // Creates the stream socket.
  Status Create();
  // Connects without freezing for long: a non-blocking connect and a wait of at most
  // timeoutMs (ETIMEDOUT when the wait ran out). The socket stays non-blocking, and
  // stays in place after a failure until Close.
  Status Connect(const Ipv4Endpoint& to, int timeoutMs);

  const CaptureInterface& Description() const override { return m_description; }
  bool IsOpen() const override { return m_fd.Valid(); }
  void Watch(ReceivePoll& poll, LinkSink& sink) override;
  // One recv of up to 90 bytes; a peer that has gone or a failed socket ends the
  // stream (the link stays open and quiet until another is opened).
  ReceivePoll::RoundEnd ReadRound(LinkSink& sink) override;
  // One send; never waits, so it may take fewer bytes than asked.
  ByteCount Write(const void* data, size_t length, const Ipv4Endpoint& to) override;
  // Shuts the sending side down and closes.
  void Close() override;

  int Fd() const { return m_fd.Get(); }

 private:
  SocketFd m_fd;
  CaptureInterface m_description{CaptureLink::Tcp, {}, {}};
  std::array<char, kStreamReadBytes + 1> m_buffer{};
};

}  // namespace ondrel
