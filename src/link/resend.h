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
#include "core/result.h"
#include "link/link_target.h"

namespace ondrel {

struct ResendCounts {
  size_t sent = 0;     // chunks sent whole
  size_t refused = 0;  // datagrams the target refused (nobody listens there); the re-send goes on
};

// The chunks re-sent: the received ones, in order, none empty.
size_t ResendCount(const CaptureContents& contents);
// The chunks sent whole and the datagrams refused; a failure names the chunk that did
// not go, with the counts before it.
Result<ResendCounts> Resend(const CaptureContents& contents, OutboundLink& link, ReplayPace pace);

}  // namespace ondrel
