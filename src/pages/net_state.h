#pragma once
// The network state that the main dialog and the pages share: who sent last, where
// the OSC and forwarding senders aim, and the remote address the user typed.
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

struct SharedNetState {
  // Sender of the last datagram received, or where a page last aimed it.
  Ipv4Endpoint g_udpPeer;
  // The "Send UDP" sender's destination, and whether it was ever opened.
  Ipv4Endpoint g_udpSendAddress;
  bool g_udpSendEnabled = false;
  // The remote address as the user last typed it (not changed by SetRemoteAddress).
  uint32_t g_remoteIp = kLoopbackIp;
};

}  // namespace ondrel
