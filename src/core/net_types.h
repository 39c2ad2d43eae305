#pragma once
// The values links and pages exchange: an IPv4 endpoint (the outcome of a read or
// write is a ByteCount, core/result.h). Kept here so that the links need nothing from
// the pages.
#include <cstdint>

namespace ondrel {

constexpr uint32_t kLoopbackIp = 0x7f000001;  // 127.0.0.1, host byte order
constexpr uint16_t kDefaultRemotePort = 55535;

// An IPv4 address and port, both in host byte order.
struct Ipv4Endpoint {
  uint32_t ip = 0;
  uint16_t port = 0;
  bool operator==(const Ipv4Endpoint&) const = default;
};

}  // namespace ondrel
