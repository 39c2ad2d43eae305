#include "link/udp_link.h"

#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "core/format.h"
#include "link/net_util.h"

namespace ondrel {
namespace {

Status NewDatagramSocket(SocketFd& fd) {
  const int created = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (created < 0) return Status::Failure(errno, "socket");
  fd.Reset(created);
  return {};
}

ByteCount SendDatagram(int fd, const Ipv4Endpoint& to, const void* data, size_t length) {
  const sockaddr_in address = ToSockaddr(to);
  const ssize_t n = ::sendto(fd, data, length, MSG_DONTWAIT | MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&address),
                             sizeof address);
  if (n < 0) return ByteCount::Failure(errno, "sendto");
  return static_cast<size_t>(n);
}

}  // namespace

UdpLink::UdpLink() {
  for (size_t i = 0; i < m_datagrams.size(); ++i) {
    m_datagrams[i].buffer = m_buffers[i].data();
    m_datagrams[i].capacity = kDatagramBytes;
  }
}

Status UdpLink::Create() {
  Close();
  return NewDatagramSocket(m_fd);
}

Status UdpLink::Bind(uint16_t port) {
  const sockaddr_in address = ToSockaddr(Ipv4Endpoint{0, port});  // INADDR_ANY
  if (::bind(m_fd.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    return Status::Failure(errno, "bind");
  }
  sockaddr_in bound{};
  socklen_t size = sizeof bound;
  if (::getsockname(m_fd.Get(), reinterpret_cast<sockaddr*>(&bound), &size) == 0) {
    m_localPort = FromSockaddr(bound).port;
  }
  m_description = {CaptureLink::Udp, Format("udp:%d", m_localPort),
                   Format("UDP port %d on every local address", m_localPort)};
  return {};
}

Status UdpLink::MakeNonBlocking() {
  if (const int error = SetNonBlocking(m_fd.Get()); error != 0) return Status::Failure(error, "fcntl");
  return {};
}

void UdpLink::EnlargeReceiveBuffer() {
  const int size = kReceiveBufferBytes;
  // The forcing form passes the system limit when the process may; otherwise the
  // plain form gets as much as the limit allows.
  if (::setsockopt(m_fd.Get(), SOL_SOCKET, SO_RCVBUFFORCE, &size, sizeof size) != 0) {
    ::setsockopt(m_fd.Get(), SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
  }
}

Result<size_t> UdpLink::ReceiveMany(ReceivedDatagram* datagrams, size_t count) {
  count = std::min(count, kMaxBatch);
  if (count == 0) return size_t{0};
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
  const int n = ::recvmmsg(m_fd.Get(), headers.data(), static_cast<unsigned>(count), MSG_DONTWAIT | MSG_TRUNC, nullptr);
  if (n < 0) {
    const int error = errno;
    if (error == EAGAIN || error == EWOULDBLOCK) return size_t{0};
    return Result<size_t>::Failure(error, "recvmmsg");
  }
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
  return static_cast<size_t>(n);
}

void UdpLink::Watch(ReceivePoll& poll, LinkSink& sink) {
  m_held = 0;
  m_next = 0;
  m_batchShort = false;
  poll.WatchSocket(
      m_fd.Get(), [this, &sink] { return ReadRound(sink); }, ReceivePoll::Moderation::Gather);
}

ReceivePoll::RoundEnd UdpLink::ReadRound(LinkSink& sink) {
  sink.OnRoundStart();
  for (size_t handled = 0; handled < static_cast<size_t>(kDatagramsPerRound);) {
    if (m_next == m_held) {
      if (TakeShortBatch()) return ReceivePoll::RoundEnd::Drained;
      // One call for what the round may still take; what waits beyond stays queued.
      m_next = 0;
      m_held = 0;
      const size_t wanted = kDatagramsPerRound - handled;
      const Result<size_t> taken = ReceiveMany(m_datagrams.data(), wanted);
      if (!taken.ok() || taken.value() == 0) return ReceivePoll::RoundEnd::Drained;
      m_held = taken.value();
      m_batchShort = m_held < wanted;
    }
    ReceivedDatagram& datagram = m_datagrams[m_next++];
    if (datagram.fromKnown) sink.OnDatagramSender(datagram.from);
    // An empty datagram ends the round; those behind it wait for the next one, held
    // here or still in the socket.
    if (datagram.length == 0) {
      if (m_next < m_held) return ReceivePoll::RoundEnd::MoreHeld;
      return TakeShortBatch() ? ReceivePoll::RoundEnd::Drained : ReceivePoll::RoundEnd::MoreWaiting;
    }
    if (datagram.sentLength > datagram.length && !m_cutSaid) {
      // The tail of a cut datagram would pass for a bad frame: say once per link that
      // the read cuts them, with the size they had.
      m_cutSaid = true;
      sink.OnNotice(Format("Datagrams of %zu bytes arrive and are cut to %zu bytes: the rest of each is lost",
                           datagram.sentLength, kDatagramBytes));
    }
    sink.OnChunk(datagram.buffer, datagram.length);
    ++handled;
  }
  return ReceivePoll::RoundEnd::MoreWaiting;
}

ByteCount UdpLink::Write(const void* data, size_t length, const Ipv4Endpoint& to) {
  return SendDatagram(m_fd.Get(), to, data, length);
}

void UdpLink::Close() {
  if (m_fd.Valid()) ::shutdown(m_fd.Get(), SHUT_WR);
  m_fd.Reset();
  m_held = 0;
  m_next = 0;
  m_batchShort = false;
}

Status UdpSender::Create() {
  Close();
  return NewDatagramSocket(m_fd);
}

ByteCount UdpSender::SendTo(const Ipv4Endpoint& to, const void* data, size_t length) {
  return SendDatagram(m_fd.Get(), to, data, length);
}

void UdpSender::Close() {
  if (m_fd.Valid()) ::shutdown(m_fd.Get(), SHUT_WR);
  m_fd.Reset();
}

}  // namespace ondrel
