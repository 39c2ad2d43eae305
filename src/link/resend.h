#pragma once
// Re-send: a capture's received chunks sent out of an outbound link, to feed another
// receiver as the recorded device fed this one. Each chunk is one send (a datagram on
// UDP), at its recorded time from the first times the pace, or back to back at "max".
// Blocks until done; for the headless host.
#include <cstddef>
#include <functional>
#include <string>

#include "capture/capture_reader.h"
#include "capture/replay_pace.h"
#include "link/link_target.h"

namespace ondrel {

struct ResendOutcome {
  size_t sent = 0;     // chunks sent whole
  size_t refused = 0;  // datagrams the target refused (nobody listens there); the re-send goes on
  std::string error;   // set when a failure stopped the re-send
};

// The chunks re-sent: the received ones, in order, none empty.
size_t ResendCount(const CaptureContents& contents);
ResendOutcome Resend(const CaptureContents& contents, OutboundLink& link, ReplayPace pace);

}  // namespace ondrel
