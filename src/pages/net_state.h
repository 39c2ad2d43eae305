#pragma once
// The network state that the main dialog and the pages share: who sent last, where
// the OSC and forwarding senders aim, and the remote address the user typed.
#include <cstdint>

#include "core/net_types.h"

namespace ondrel {

struct SharedNetState {
  // Sender of the last datagram received, or where a page last aimed it.
  Ipv4Endpoint udpPeer;
  // The "Send UDP" sender's destination, and whether it was ever opened.
  Ipv4Endpoint udpSendAddress;
  bool udpSendEnabled = false;
  // The remote address as the user last typed it (not changed by SetRemoteAddress).
  uint32_t remoteIp = kLoopbackIp;
};

}  // namespace ondrel
