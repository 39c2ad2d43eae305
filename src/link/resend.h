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

// The chunks re-sent: the received ones, in order, none empty.
size_t ResendCount(const CaptureContents& contents);
// The chunks sent whole; a failure names the chunk that did not go, with the count
// of those before it.
Result<size_t> Resend(const CaptureContents& contents, OutboundLink& link, ReplayPace pace);

}  // namespace ondrel
