#include "link/link_target.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <thread>

#include "core/format.h"
#include "link/net_util.h"
#include "link/serial_terminal.h"

namespace ondrel {
namespace {

constexpr const char* kForms = "udp:HOST:PORT, tcp:HOST:PORT, tcp-listen:HOST:PORT or serial:DEVICE[:SPEED]";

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

Result<LinkTarget> ParseLinkTarget(std::string_view text) {
  const auto fail = [&](const std::string& why) {
    return Result<LinkTarget>::Failure(EINVAL, Format("bad target \"%s\": %s", std::string(text).c_str(), why.c_str()));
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
      if (!IsStandardSerialSpeed(target.bitsPerSecond)) {
        return fail(
            Format("speed %d is not one of the standard serial speeds (1200 to 4000000)", target.bitsPerSecond));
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
    case LinkTarget::Kind::Serial: return Format("serial:%s:%d", target.device.c_str(), target.bitsPerSecond);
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

Result<std::unique_ptr<OutboundLink>> OutboundLink::Open(const LinkTarget& target, int connectTimeoutMs) {
  std::unique_ptr<OutboundLink> link(new OutboundLink(target));
  const std::string name = LinkTargetText(target);
  const auto fail = [&](const char* what, int code, const std::string& detail = {}) {
    return Result<std::unique_ptr<OutboundLink>>::Failure(
        code, Format("cannot open %s: %s: %s", name.c_str(), what,
                     detail.empty() ? ErrnoText(code).c_str() : detail.c_str()));
  };
  if (target.kind == LinkTarget::Kind::Serial) {
    const int fd = ::open(target.device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return fail("open", errno);
    link->m_fd.Reset(fd);
    SerialSettings settings;  // raw 8N1
    settings.bitsPerSecond = target.bitsPerSecond;
    const Status configured = ConfigureTerminal(fd, settings, TerminalSpeed::SetStandardSpeed);
    if (!configured.ok()) return fail(configured.message().c_str(), configured.error());
    const Result<SerialReadBack> held = ReadTerminalSettings(fd, settings.bitsPerSecond);
    if (!held.ok()) return fail("not a serial device", held.error());
    if (const std::string notHeld = SettingsNotHeld(settings, held.value()); !notHeld.empty()) {
      return fail("settings", EINVAL, "the device did not hold " + notHeld);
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

ByteCount OutboundLink::Send(const void* data, size_t length) {
  if (!WaitForPeer(0)) return ByteCount::Failure(ENOTCONN, "no client has connected");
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
    const int error = errno;
    if (error == EINTR) continue;
    if (error != EAGAIN && error != EWOULDBLOCK) return ByteCount::Failure(error, "send", sent);
    const int ready = PollFor(fd, POLLOUT, MsLeft(deadline));
    if (ready < 0) return ByteCount::Failure(errno, "send", sent);
    if (ready == 0) return ByteCount::Failure(ETIMEDOUT, "send", sent);
  }
  return sent;
}

ByteCount OutboundLink::Receive(void* buffer, size_t capacity, int waitMs) {
  if (!WaitForPeer(waitMs)) return ByteCount::Failure(ENOTCONN, "no client has connected");
  const int fd = DataFd();
  const int ready = PollFor(fd, POLLIN, waitMs);
  if (ready < 0) return ByteCount::Failure(errno, "poll");
  if (ready == 0) return size_t{0};
  const ssize_t n = m_target.kind == LinkTarget::Kind::Serial ? ::read(fd, buffer, capacity)
                                                              : ::recv(fd, buffer, capacity, MSG_DONTWAIT);
  if (n < 0) {
    const int error = errno;
    if (error == EAGAIN || error == EWOULDBLOCK) return size_t{0};
    return ByteCount::Failure(error, "receive");
  }
  if (n == 0 && m_target.kind != LinkTarget::Kind::Udp) return ByteCount::Failure(ECONNRESET, "the peer closed");
  return static_cast<size_t>(n);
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
