#include "link/tcp_link.h"

#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "core/format.h"
#include "link/net_util.h"

namespace ondrel {

Status TcpLink::Create() {
  Close();
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return Status::Failure(errno, "socket");
  m_fd.Reset(fd);
  return {};
}

Status TcpLink::Connect(const Ipv4Endpoint& to, int timeoutMs) {
  if (!m_fd.Valid()) return Status::Failure(EBADF, "connect");
  if (const int error = SetNonBlocking(m_fd.Get()); error != 0) return Status::Failure(error, "connect");
  m_peer = to;
  const std::string peer = Format("%s:%d", DottedAddress(to.ip).c_str(), to.port);
  m_description = {CaptureLink::Tcp, peer, "TCP client to " + peer};
  const sockaddr_in address = ToSockaddr(to);
  if (::connect(m_fd.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return {};
  if (errno != EINPROGRESS) return Status::Failure(errno, "connect");

  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return Status::Failure(ETIMEDOUT, "connect");
    pollfd entry{m_fd.Get(), POLLOUT, 0};
    const int ready = ::poll(&entry, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return Status::Failure(errno, "connect");
    if (ready == 0) return Status::Failure(ETIMEDOUT, "connect");
    int error = 0;
    socklen_t size = sizeof error;
    if (::getsockopt(m_fd.Get(), SOL_SOCKET, SO_ERROR, &error, &size) != 0) return Status::Failure(errno, "connect");
    if (error != 0) return Status::Failure(error, "connect");
    return {};
  }
}

void TcpLink::Watch(ReceivePoll& poll, LinkSink& sink) {
  poll.WatchSocket(m_fd.Get(), [this, &sink] { return ReadRound(sink); });
}

ReceivePoll::RoundEnd TcpLink::ReadRound(LinkSink& sink) {
  sink.OnRoundStart();
  const ssize_t n = ::recv(m_fd.Get(), m_buffer.data(), kStreamReadBytes, MSG_DONTWAIT);
  if (n < 0) {
    const int error = errno;
    if (error == EAGAIN || error == EWOULDBLOCK || error == EINTR) return ReceivePoll::RoundEnd::Drained;
    sink.OnEnded(error == ECONNRESET ? std::string("The TCP peer reset the connection")
                                     : Format("The TCP connection failed: %s", std::strerror(error)));
    return ReceivePoll::RoundEnd::Quiet;
  }
  if (n == 0) {
    sink.OnEnded("The TCP peer closed the connection");
    return ReceivePoll::RoundEnd::Quiet;
  }
  sink.OnChunk(m_buffer.data(), static_cast<size_t>(n));
  return static_cast<size_t>(n) == kStreamReadBytes ? ReceivePoll::RoundEnd::MoreWaiting
                                                    : ReceivePoll::RoundEnd::Drained;
}

ByteCount TcpLink::Write(const void* data, size_t length, const Ipv4Endpoint&) {
  const auto* bytes = static_cast<const char*>(data);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kFinishSendMs);
  size_t sent = 0;
  for (int attempt = 0; sent < length && attempt < 100000; ++attempt) {
    const ssize_t n = ::send(m_fd.Get(), bytes + sent, length - sent, MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n >= 0) {
      sent += static_cast<size_t>(n);
      continue;
    }
    const int error = errno;
    const bool full = error == EAGAIN || error == EWOULDBLOCK || error == EINTR;
    if (sent == 0 || !full) return ByteCount::Failure(error, "send", sent);
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return ByteCount::Failure(ETIMEDOUT, "send", sent);
    pollfd entry{m_fd.Get(), POLLOUT, 0};
    ::poll(&entry, 1, static_cast<int>(left.count()));
  }
  if (sent < length) return ByteCount::Failure(ETIMEDOUT, "send", sent);
  return sent;
}

void TcpLink::Close() {
  if (m_fd.Valid()) ::shutdown(m_fd.Get(), SHUT_WR);
  m_fd.Reset();
}

}  // namespace ondrel
