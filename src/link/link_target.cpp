#include "link/link_target.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <thread>

#include "core/format.h"
#include "link/net_util.h"

namespace ondrel {
namespace {

constexpr const char* kForms = "udp:HOST:PORT, tcp:HOST:PORT, tcp-listen:HOST:PORT or serial:DEVICE[:SPEED]";

struct SpeedCode {
  int bps;
  speed_t code;
};
constexpr SpeedCode kSpeeds[] = {
    {1200, B1200},       {2400, B2400},       {4800, B4800},       {9600, B9600},     {19200, B19200},
    {38400, B38400},     {57600, B57600},     {115200, B115200},   {230400, B230400}, {460800, B460800},
    {500000, B500000},   {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000},
    {1500000, B1500000}, {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000}, {3500000, B3500000},
    {4000000, B4000000},
};

std::optional<speed_t> SpeedCodeFor(int bps) {
  for (const SpeedCode& entry : kSpeeds) {
    if (entry.bps == bps) return entry.code;
  }
  return std::nullopt;
}

bool AllDigits(std::string_view text) {
  if (text.empty() || text.size() > 9) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

int DigitsValue(std::string_view text) {
  int value = 0;
  for (char c : text) value = value * 10 + (c - '0');
  return value;
}

std::optional<uint32_t> ParseHost(std::string_view host) {
  if (host == "localhost") return kLoopbackIp;
  const std::string text(host);
  in_addr address{};
  if (::inet_pton(AF_INET, text.c_str(), &address) != 1) return std::nullopt;
  return ntohl(address.s_addr);
}

std::string ErrnoText(int error) { return std::strerror(error); }

using Clock = std::chrono::steady_clock;

int MsLeft(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left < 0 ? 0 : static_cast<int>(left);
}

// Waits up to timeoutMs for events on fd; returns the revents, 0 on timeout, -1 with
// errno on failure.
int PollFor(int fd, short events, int timeoutMs) {
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    pollfd entry{fd, events, 0};
    const int ready = ::poll(&entry, 1, MsLeft(deadline));
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return -1;
    return ready == 0 ? 0 : entry.revents;
  }
}

}  // namespace

std::optional<LinkTarget> ParseLinkTarget(std::string_view text, std::string& error) {
  const auto fail = [&](const std::string& why) -> std::optional<LinkTarget> {
    error = Format("bad target \"%s\": %s", std::string(text).c_str(), why.c_str());
    return std::nullopt;
  };
  const size_t colon = text.find(':');
  if (colon == std::string_view::npos) return fail(Format("expected %s", kForms));
  const std::string_view scheme = text.substr(0, colon);
  const std::string_view rest = text.substr(colon + 1);
  LinkTarget target;
  if (scheme == "serial") {
    target.kind = LinkTarget::Kind::Serial;
    std::string_view device = rest;
    // A trailing ":digits" is the speed; device names may hold colons of their own.
    const size_t last = rest.rfind(':');
    if (last != std::string_view::npos && AllDigits(rest.substr(last + 1))) {
      device = rest.substr(0, last);
      target.bitsPerSecond = DigitsValue(rest.substr(last + 1));
      if (!SpeedCodeFor(target.bitsPerSecond)) {
        return fail(Format("speed %d is not one of the standard serial speeds (1200 to 4000000)", target.bitsPerSecond));
      }
    }
    if (device.empty()) return fail("no serial device named");
    target.device = std::string(device);
    return target;
  }
  if (scheme == "udp") {
    target.kind = LinkTarget::Kind::Udp;
  } else if (scheme == "tcp") {
    target.kind = LinkTarget::Kind::Tcp;
  } else if (scheme == "tcp-listen") {
    target.kind = LinkTarget::Kind::TcpListen;
  } else {
    return fail(Format("unknown kind \"%s\"; expected %s", std::string(scheme).c_str(), kForms));
  }
  const size_t last = rest.rfind(':');
  if (last == std::string_view::npos) return fail("expected HOST:PORT after the kind");
  const std::optional<uint32_t> ip = ParseHost(rest.substr(0, last));
  if (!ip) return fail("the host is not an IPv4 address (a.b.c.d or localhost)");
  const std::string_view port = rest.substr(last + 1);
  const bool portZeroAllowed = target.kind == LinkTarget::Kind::TcpListen;
  if (!AllDigits(port) || DigitsValue(port) > 65535 || (DigitsValue(port) == 0 && !portZeroAllowed)) {
    return fail(portZeroAllowed ? "the port must be 0 to 65535" : "the port must be 1 to 65535");
  }
  target.endpoint = Ipv4Endpoint{*ip, static_cast<uint16_t>(DigitsValue(port))};
  return target;
}

std::string LinkTargetText(const LinkTarget& target) {
  switch (target.kind) {
    case LinkTarget::Kind::Serial:
      return Format("serial:%s:%d", target.device.c_str(), target.bitsPerSecond);
    case LinkTarget::Kind::Udp:
      return "udp:" + DottedAddress(target.endpoint.ip) + Format(":%u", unsigned{target.endpoint.port});
    case LinkTarget::Kind::Tcp:
      return "tcp:" + DottedAddress(target.endpoint.ip) + Format(":%u", unsigned{target.endpoint.port});
    case LinkTarget::Kind::TcpListen:
      return "tcp-listen:" + DottedAddress(target.endpoint.ip) + Format(":%u", unsigned{target.endpoint.port});
  }
  return {};
}

OutboundLink::~OutboundLink() {
  if (m_target.kind != LinkTarget::Kind::Serial && DataFd() >= 0) ::shutdown(DataFd(), SHUT_WR);
}

std::unique_ptr<OutboundLink> OutboundLink::Open(const LinkTarget& target, std::string& error, int connectTimeoutMs) {
  std::unique_ptr<OutboundLink> link(new OutboundLink(target));
  const std::string name = LinkTargetText(target);
  const auto fail = [&](const char* what, int code) -> std::unique_ptr<OutboundLink> {
    error = Format("cannot open %s: %s: %s", name.c_str(), what, ErrnoText(code).c_str());
    return nullptr;
  };
  if (target.kind == LinkTarget::Kind::Serial) {
    const int fd = ::open(target.device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return fail("open", errno);
    link->m_fd.Reset(fd);
    termios attributes{};
    if (::tcgetattr(fd, &attributes) != 0) return fail("not a serial device", errno);
    ::cfmakeraw(&attributes);
    attributes.c_cflag |= CLOCAL | CREAD;
    const speed_t code = SpeedCodeFor(target.bitsPerSecond).value_or(B38400);
    if (::cfsetispeed(&attributes, code) != 0 || ::cfsetospeed(&attributes, code) != 0 ||
        ::tcsetattr(fd, TCSANOW, &attributes) != 0) {
      return fail("settings", errno);
    }
    return link;
  }

  const bool datagram = target.kind == LinkTarget::Kind::Udp;
  const int fd = ::socket(AF_INET, (datagram ? SOCK_DGRAM : SOCK_STREAM) | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return fail("socket", errno);
  link->m_fd.Reset(fd);
  const sockaddr_in address = ToSockaddr(target.endpoint);
  const auto* raw = reinterpret_cast<const sockaddr*>(&address);
  if (target.kind == LinkTarget::Kind::TcpListen) {
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (::bind(fd, raw, sizeof address) != 0) return fail("bind", errno);
    if (::listen(fd, 1) != 0) return fail("listen", errno);
    return link;
  }
  // A connected datagram socket hears only its target and learns of a refused port.
  if (::connect(fd, raw, sizeof address) == 0) return link;
  if (datagram || errno != EINPROGRESS) return fail("connect", errno);
  const int ready = PollFor(fd, POLLOUT, connectTimeoutMs);
  if (ready < 0) return fail("connect", errno);
  if (ready == 0) return fail("connect", ETIMEDOUT);
  int code = 0;
  socklen_t size = sizeof code;
  if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &code, &size) != 0) return fail("connect", errno);
  if (code != 0) return fail("connect", code);
  return link;
}

uint16_t OutboundLink::LocalPort() const {
  if (m_target.kind == LinkTarget::Kind::Serial || !m_fd.Valid()) return 0;
  sockaddr_in address{};
  socklen_t size = sizeof address;
  if (::getsockname(m_fd.Get(), reinterpret_cast<sockaddr*>(&address), &size) != 0) return 0;
  return FromSockaddr(address).port;
}

bool OutboundLink::HasPeer() const { return m_target.kind != LinkTarget::Kind::TcpListen || m_peer.Valid(); }

bool OutboundLink::WaitForPeer(int timeoutMs) {
  if (HasPeer()) return true;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  do {
    const int fd = ::accept4(m_fd.Get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd >= 0) {
      m_peer.Reset(fd);
      return true;
    }
    if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR && errno != ECONNABORTED) return false;
    if (PollFor(m_fd.Get(), POLLIN, MsLeft(deadline)) < 0) return false;
  } while (Clock::now() < deadline);
  return false;
}

IoResult OutboundLink::Send(const void* data, size_t length) {
  if (!WaitForPeer(0)) return {0, ENOTCONN};
  const int fd = DataFd();
  const bool datagram = m_target.kind == LinkTarget::Kind::Udp;
  const auto* bytes = static_cast<const char*>(data);
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(kSendWaitMs);
  size_t sent = 0;
  while (sent < length || (datagram && length == 0 && sent == 0)) {
    const ssize_t n = m_target.kind == LinkTarget::Kind::Serial
                          ? ::write(fd, bytes + sent, length - sent)
                          : ::send(fd, bytes + sent, length - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n >= 0) {
      sent += static_cast<size_t>(n);
      if (datagram) break;
      continue;
    }
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return {static_cast<long>(sent), errno};
    const int ready = PollFor(fd, POLLOUT, MsLeft(deadline));
    if (ready < 0) return {static_cast<long>(sent), errno};
    if (ready == 0) return {static_cast<long>(sent), ETIMEDOUT};
  }
  return {static_cast<long>(sent), 0};
}

IoResult OutboundLink::Receive(void* buffer, size_t capacity, int waitMs) {
  if (!WaitForPeer(waitMs)) return {0, ENOTCONN};
  const int fd = DataFd();
  const int ready = PollFor(fd, POLLIN, waitMs);
  if (ready < 0) return {-1, errno};
  if (ready == 0) return {0, 0};
  const ssize_t n = m_target.kind == LinkTarget::Kind::Serial ? ::read(fd, buffer, capacity)
                                                               : ::recv(fd, buffer, capacity, MSG_DONTWAIT);
  if (n < 0) return (errno == EAGAIN || errno == EWOULDBLOCK) ? IoResult{0, 0} : IoResult{-1, errno};
  if (n == 0 && m_target.kind != LinkTarget::Kind::Udp) return {-1, ECONNRESET};
  return {static_cast<long>(n), 0};
}

Pacer::Clock::time_point Pacer::AtRate(uint64_t n, double hz) const {
  if (!(hz > 0) || !std::isfinite(hz)) return m_start;
  const double seconds = std::fmin(static_cast<double>(n) / hz, 1e9);
  return m_start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

Pacer::Clock::time_point Pacer::AtRecorded(std::chrono::microseconds sinceFirst, double speed) const {
  if (!(speed > 0) || !std::isfinite(speed) || sinceFirst.count() <= 0) return m_start;
  const double seconds = std::fmin(static_cast<double>(sinceFirst.count()) / 1e6 / speed, 1e9);
  return m_start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

void Pacer::WaitUntil(Clock::time_point deadline) {
  if (Clock::now() < deadline) std::this_thread::sleep_until(deadline);
}

}  // namespace ondrel
