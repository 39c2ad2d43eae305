#include "link/tcp_link.h"

#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <chrono>

#include "link/net_util.h"

namespace ondrel {

int TcpLink::Create() {
  Close();
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return errno;
  m_fd.Reset(fd);
  return 0;
}

int TcpLink::Connect(const Ipv4Endpoint& to, int timeoutMs) {
  if (!m_fd.Valid()) return EBADF;
  if (const int error = SetNonBlocking(m_fd.Get()); error != 0) return error;
  const sockaddr_in address = ToSockaddr(to);
  if (::connect(m_fd.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return 0;
  if (errno != EINPROGRESS) return errno;

  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return ETIMEDOUT;
    pollfd entry{m_fd.Get(), POLLOUT, 0};
    const int ready = ::poll(&entry, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return errno;
    if (ready == 0) return ETIMEDOUT;
    int error = 0;
    socklen_t size = sizeof error;
    if (::getsockopt(m_fd.Get(), SOL_SOCKET, SO_ERROR, &error, &size) != 0) return errno;
    return error;
  }
}

IoResult TcpLink::Receive(char* buffer, size_t capacity) {
  const ssize_t n = ::recv(m_fd.Get(), buffer, capacity, MSG_DONTWAIT);
  if (n < 0) return {-1, errno};
  return {n, 0};
}

IoResult TcpLink::Send(const void* data, size_t length) {
  const ssize_t n = ::send(m_fd.Get(), data, length, MSG_DONTWAIT | MSG_NOSIGNAL);
  if (n < 0) return {-1, errno};
  return {n, 0};
}

void TcpLink::Close() {
  if (m_fd.Valid()) ::shutdown(m_fd.Get(), SHUT_WR);
  m_fd.Reset();
}

}  // namespace ondrel
