#pragma once
// The UDP port: a datagram socket bound to a port on all local addresses.
#include <cstddef>
#include <cstdint>

#include "link/socket_fd.h"
#include "core/net_types.h"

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

class UdpLink {
 public:
  // Bursts wait in the kernel rather than being dropped while a page decodes.
  static constexpr int kReceiveBufferBytes = 4 * 1024 * 1024;

  // Each returns 0 or the errno of the failure.
  int Create();
  int Bind(uint16_t port);
  int MakeNonBlocking();
  // Asks for kReceiveBufferBytes; the kernel may grant less, which is not an error.
  void EnlargeReceiveBuffer();

  // One recvfrom of up to capacity bytes, never waiting; from gets the sender.
  // A longer datagram is cut to capacity.
  IoResult ReceiveFrom(char* buffer, size_t capacity, Ipv4Endpoint& from);
  // Up to count waiting datagrams in one call (count at most kMaxBatch), in arrival
  // order, never waiting; a datagram longer than its buffer is cut, and says so. Returns how many were taken, 0 when none waits, or -errno.
  static constexpr size_t kMaxBatch = 16;
  int ReceiveMany(ReceivedDatagram* datagrams, size_t count);
  IoResult SendTo(const Ipv4Endpoint& to, const void* data, size_t length);
  // Shuts the sending side down and closes.
  void Close();

  bool IsOpen() const { return m_fd.Valid(); }
  int Fd() const { return m_fd.Get(); }
  uint16_t LocalPort() const;

 private:
  SocketFd m_fd;
};

// The separate "Send UDP" sender: an unbound datagram socket; the platform picks
// its local port at the first send.
class UdpSender {
 public:
  int Create();  // 0 or errno
  IoResult SendTo(const Ipv4Endpoint& to, const void* data, size_t length);
  void Close();
  bool IsOpen() const { return m_fd.Valid(); }

 private:
  SocketFd m_fd;
};

}  // namespace ondrel
