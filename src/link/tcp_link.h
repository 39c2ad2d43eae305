#pragma once
// The TCP client link: one non-blocking stream socket to the remote address.
#include <cstddef>

#include "link/socket_fd.h"
#include "core/net_types.h"

namespace ondrel {

class TcpLink {
 public:
  // Creates the stream socket; returns 0 or the errno of the failure.
  int Create();
  // Connects without freezing for long: a non-blocking connect and a wait of at most
  // timeoutMs; returns 0, or the errno (ETIMEDOUT when the wait ran out). The socket
  // stays non-blocking, and stays in place after a failure until Close.
  int Connect(const Ipv4Endpoint& to, int timeoutMs);
  // One recv of up to capacity bytes; never waits. count 0 means the peer has closed.
  IoResult Receive(char* buffer, size_t capacity);
  // One send; never waits, so it may take fewer bytes than asked.
  IoResult Send(const void* data, size_t length);
  // Shuts the sending side down and closes.
  void Close();

  bool IsOpen() const { return m_fd.Valid(); }
  int Fd() const { return m_fd.Get(); }

 private:
  SocketFd m_fd;
};

}  // namespace ondrel
