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
  // The most a send cut short waits for the rest to go.
  static constexpr int kFinishSendMs = 1000;
  // A send the socket takes only part of would leave a cut line on the wire, and the
  // next send would be glued to it: the rest follows as the socket drains, within
  // kFinishSendMs (then ETIMEDOUT, with the bytes that went). A send of which nothing
  // goes at once fails as it is (nothing is cut).
  ByteCount Write(const void* data, size_t length, const Ipv4Endpoint& to) override;
  // Shuts the sending side down and closes.
  void Close() override;

  int Fd() const { return m_fd.Get(); }
  // The peer the link was opened to.
  const Ipv4Endpoint& Peer() const { return m_peer; }

 private:
  SocketFd m_fd;
  Ipv4Endpoint m_peer;
  CaptureInterface m_description{CaptureLink::Tcp, {}, {}};
  std::array<char, kStreamReadBytes + 1> m_buffer{};
};

}  // namespace ondrel
