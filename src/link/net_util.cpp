#include "link/net_util.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/format.h"
#include "core/numbers.h"

namespace ondrel {

sockaddr_in ToSockaddr(const Ipv4Endpoint& endpoint) {
  sockaddr_in address;
  std::memset(&address, 0, sizeof address);
  address.sin_family = AF_INET;
  address.sin_port = htons(endpoint.port);
  address.sin_addr.s_addr = htonl(endpoint.ip);
  return address;
}

Ipv4Endpoint FromSockaddr(const sockaddr_in& address) {
  return Ipv4Endpoint{ntohl(address.sin_addr.s_addr), ntohs(address.sin_port)};
}

int SetNonBlocking(int fd) {
  const int flags = ::fcntl(fd, F_GETFL, 0);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0) return errno;
  return 0;
}

uint32_t ParseDottedAddress(std::string_view text) {
  uint32_t ip = 0;
  size_t pos = 0;
  for (int field = 0; field < 4; ++field) {
    unsigned value = 0;
    while (pos < text.size() && text[pos] != '.') {
      const char c = text[pos++];
      if (c >= '0' && c <= '9' && value <= 255) value = value * 10 + static_cast<unsigned>(c - '0');
    }
    if (value > 255) value = 255;
    ip = (ip << 8) | value;
    if (pos < text.size()) ++pos;  // the dot
  }
  return ip;
}

std::string DottedAddress(uint32_t ip) {
  return Format("%u.%u.%u.%u", (ip >> 24) & 0xffu, (ip >> 16) & 0xffu, (ip >> 8) & 0xffu, ip & 0xffu);
}

std::optional<uint16_t> ParsePortText(std::string_view text) {
  // The edit's text is read into 24 characters.
  const LeadingDigits scanned = ScanLeadingDigits(text.substr(0, 23));
  // Only the low 16 bits are kept, so the running value cannot overflow however
  // many digits are typed; atoi's result is 0 exactly when no digit read is non-zero.
  uint32_t value = 0;
  bool nonZero = false;
  for (char digit : scanned.digits) {
    nonZero = nonZero || digit != '0';
    value = (value * 10 + static_cast<uint32_t>(digit - '0')) & 0xffffu;
  }
  if (!nonZero) return std::nullopt;
  if (scanned.negative) value = (0x10000u - value) & 0xffffu;
  return static_cast<uint16_t>(value);
}

bool LocalHostNameResolves() {
  char name[256] = {};
  if (::gethostname(name, sizeof name - 1) != 0) return false;
  addrinfo hints;
  std::memset(&hints, 0, sizeof hints);
  hints.ai_family = AF_INET;
  addrinfo* found = nullptr;
  if (::getaddrinfo(name, nullptr, &hints, &found) != 0 || found == nullptr) return false;
  ::freeaddrinfo(found);
  return true;
}

}  // namespace ondrel
