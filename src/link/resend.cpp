#include "link/resend.h"

#include <cerrno>
#include <cstring>

#include "core/format.h"

namespace ondrel {

size_t ResendCount(const CaptureContents& contents) {
  size_t count = 0;
  for (const CaptureRecord& record : contents.records) {
    if (record.direction == CaptureDirection::In && !record.bytes.empty()) ++count;
  }
  return count;
}

ResendOutcome Resend(const CaptureContents& contents, OutboundLink& link, ReplayPace pace) {
  ResendOutcome outcome;
  const Pacer pacer;
  const double speed = pace.asFastAsPossible ? 0.0 : pace.factor;
  bool first = true;
  uint64_t firstUs = 0;
  for (const CaptureRecord& record : contents.records) {
    if (record.direction != CaptureDirection::In || record.bytes.empty()) continue;
    if (first) firstUs = record.timeUs;
    first = false;
    const uint64_t since = record.timeUs > firstUs ? record.timeUs - firstUs : 0;
    Pacer::WaitUntil(pacer.AtRecorded(std::chrono::microseconds(static_cast<int64_t>(since)), speed));
    const IoResult sent = link.Send(record.bytes.data(), record.bytes.size());
    // A UDP port nobody listens on refuses some datagrams (the kernel reports the
    // refusal of one at the next send); the receiver may come, so the re-send goes on.
    if (sent.error == ECONNREFUSED && link.Target().kind == LinkTarget::Kind::Udp) {
      ++outcome.refused;
      continue;
    }
    if (!sent.ok() || sent.count != static_cast<long>(record.bytes.size())) {
      outcome.error = Format("chunk %zu of %zu bytes: %s", outcome.sent + 1, record.bytes.size(),
                             sent.error != 0 ? std::strerror(sent.error) : "not all of it was taken");
      return outcome;
    }
    ++outcome.sent;
  }
  return outcome;
}

}  // namespace ondrel
