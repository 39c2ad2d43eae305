#include "link/udp_link.h"

#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <cerrno>

#include "link/net_util.h"

namespace ondrel {
namespace {

int NewDatagramSocket(SocketFd& fd) {
  const int created = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (created < 0) return errno;
  fd.Reset(created);
  return 0;
}

IoResult SendDatagram(int fd, const Ipv4Endpoint& to, const void* data, size_t length) {
  const sockaddr_in address = ToSockaddr(to);
  const ssize_t n = ::sendto(fd, data, length, MSG_DONTWAIT | MSG_NOSIGNAL,
                             reinterpret_cast<const sockaddr*>(&address), sizeof address);
  if (n < 0) return {-1, errno};
  return {n, 0};
}

}  // namespace

int UdpLink::Create() {
  Close();
  return NewDatagramSocket(m_fd);
}

int UdpLink::Bind(uint16_t port) {
  const sockaddr_in address = ToSockaddr(Ipv4Endpoint{0, port});  // INADDR_ANY
  if (::bind(m_fd.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) return errno;
  return 0;
}

int UdpLink::MakeNonBlocking() { return SetNonBlocking(m_fd.Get()); }

void UdpLink::EnlargeReceiveBuffer() {
  const int size = kReceiveBufferBytes;
  // The forcing form passes the system limit when the process may; otherwise the
  // plain form gets as much as the limit allows.
  if (::setsockopt(m_fd.Get(), SOL_SOCKET, SO_RCVBUFFORCE, &size, sizeof size) != 0) {
    ::setsockopt(m_fd.Get(), SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
  }
}

IoResult UdpLink::ReceiveFrom(char* buffer, size_t capacity, Ipv4Endpoint& from) {
  sockaddr_in address{};
  socklen_t size = sizeof address;
  const ssize_t n =
      ::recvfrom(m_fd.Get(), buffer, capacity, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&address), &size);
  if (n < 0) return {-1, errno};
  if (size >= sizeof address && address.sin_family == AF_INET) from = FromSockaddr(address);
  return {n, 0};
}

int UdpLink::ReceiveMany(ReceivedDatagram* datagrams, size_t count) {
  count = std::min(count, kMaxBatch);
  if (count == 0) return 0;
  std::array<mmsghdr, kMaxBatch> headers{};
  std::array<iovec, kMaxBatch> pieces{};
  std::array<sockaddr_in, kMaxBatch> senders{};
  for (size_t i = 0; i < count; ++i) {
    pieces[i] = {datagrams[i].buffer, datagrams[i].capacity};
    headers[i].msg_hdr.msg_name = &senders[i];
    headers[i].msg_hdr.msg_namelen = sizeof senders[i];
    headers[i].msg_hdr.msg_iov = &pieces[i];
    headers[i].msg_hdr.msg_iovlen = 1;
  }
  // MSG_TRUNC makes the kernel report each datagram's size on the wire, so a cut
  // one can be told from one that fitted.
  const int n =
      ::recvmmsg(m_fd.Get(), headers.data(), static_cast<unsigned>(count), MSG_DONTWAIT | MSG_TRUNC, nullptr);
  if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK ? 0 : -errno;
  for (size_t i = 0; i < static_cast<size_t>(n); ++i) {
    ReceivedDatagram& datagram = datagrams[i];
    // A longer datagram is cut to the buffer, as one recvfrom cuts it.
    datagram.length = std::min<size_t>(headers[i].msg_len, datagram.capacity);
    datagram.sentLength = (headers[i].msg_hdr.msg_flags & MSG_TRUNC) != 0
                              ? std::max<size_t>(headers[i].msg_len, datagram.capacity + 1)
                              : datagram.length;
    datagram.fromKnown = headers[i].msg_hdr.msg_namelen >= sizeof(sockaddr_in) && senders[i].sin_family == AF_INET;
    if (datagram.fromKnown) datagram.from = FromSockaddr(senders[i]);
  }
  return n;
}

IoResult UdpLink::SendTo(const Ipv4Endpoint& to, const void* data, size_t length) {
  return SendDatagram(m_fd.Get(), to, data, length);
}

void UdpLink::Close() {
  if (m_fd.Valid()) ::shutdown(m_fd.Get(), SHUT_WR);
  m_fd.Reset();
}

uint16_t UdpLink::LocalPort() const {
  if (!m_fd.Valid()) return 0;
  sockaddr_in address{};
  socklen_t size = sizeof address;
  if (::getsockname(m_fd.Get(), reinterpret_cast<sockaddr*>(&address), &size) != 0) return 0;
  return FromSockaddr(address).port;
}

int UdpSender::Create() {
  Close();
  return NewDatagramSocket(m_fd);
}

IoResult UdpSender::SendTo(const Ipv4Endpoint& to, const void* data, size_t length) {
  return SendDatagram(m_fd.Get(), to, data, length);
}

void UdpSender::Close() {
  if (m_fd.Valid()) ::shutdown(m_fd.Get(), SHUT_WR);
  m_fd.Reset();
}

}  // namespace ondrel
