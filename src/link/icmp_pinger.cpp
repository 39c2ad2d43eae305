#include "link/icmp_pinger.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <chrono>

#include "link/net_util.h"
#include "link/socket_fd.h"

namespace ondrel {

uint16_t InternetChecksum(const uint8_t* data, size_t length) {
  uint32_t sum = 0;
  size_t i = 0;
  for (; i + 1 < length; i += 2) sum += static_cast<uint32_t>(data[i]) | (static_cast<uint32_t>(data[i + 1]) << 8);
  if (i < length) sum += data[i];
  sum = (sum >> 16) + (sum & 0xffffu);
  sum += sum >> 16;
  return static_cast<uint16_t>(~sum & 0xffffu);
}

std::array<uint8_t, kEchoRequestSize> BuildEchoRequest(uint16_t sequence, uint32_t clockMs) {
  std::array<uint8_t, kEchoRequestSize> packet{};
  packet[0] = 8;
  packet[6] = static_cast<uint8_t>(sequence & 0xffu);
  packet[7] = static_cast<uint8_t>(sequence >> 8);
  for (int b = 0; b < 4; ++b) packet[8 + static_cast<size_t>(b)] = static_cast<uint8_t>(clockMs >> (8 * b));
  for (size_t i = 12; i < kEchoRequestSize; ++i) packet[i] = 0x45;
  const uint16_t checksum = InternetChecksum(packet.data(), packet.size());
  packet[2] = static_cast<uint8_t>(checksum & 0xffu);
  packet[3] = static_cast<uint8_t>(checksum >> 8);
  return packet;
}

uint32_t ProgramClockMs() {
  static const auto start = std::chrono::steady_clock::now();
  return static_cast<uint32_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
}

Result<bool> IcmpPinger::Ping(uint32_t ip, int waitMs) {
  // The unprivileged ICMP socket where the kernel allows it, a raw one otherwise.
  SocketFd fd(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP));
  if (!fd.Valid()) fd.Reset(::socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP));
  if (!fd.Valid()) return Result<bool>::Failure(errno, "no ICMP socket", false);
  SetNonBlocking(fd.Get());

  const auto packet = BuildEchoRequest(m_sequence, ProgramClockMs());
  ++m_sequence;
  const sockaddr_in to = ToSockaddr(Ipv4Endpoint{ip, 0});
  ::sendto(fd.Get(), packet.data(), packet.size(), MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&to), sizeof to);

  // Wait until something arrives or waitMs is over; the outcome is the same as
  // waiting the whole time, but an answer does not hold the window longer.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0) break;
    pollfd entry{fd.Get(), POLLIN, 0};
    const int ready = ::poll(&entry, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    break;
  }
  char reply[256];
  return ::recv(fd.Get(), reply, sizeof reply, MSG_DONTWAIT) > 0;
}

}  // namespace ondrel
