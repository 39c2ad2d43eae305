#include "link/replay_link.h"

#include <cmath>

namespace ondrel {

std::string ReplayLink::Open(const std::string& path, ReplayPace pace) {
  Close();
  m_contents = ReadCaptureFile(path);
  for (size_t i = 0; i < m_contents.records.size(); ++i) {
    const CaptureRecord& record = m_contents.records[i];
    // No page ever sees an empty chunk.
    if (record.direction == CaptureDirection::In && !record.bytes.empty()) m_inbound.push_back(i);
  }
  if (m_inbound.empty()) {
    std::string reason = m_contents.error.empty() ? "it holds no received data to replay" : m_contents.error;
    m_contents = {};
    return reason;
  }
  m_open = true;
  m_path = path;
  m_pace = pace;
  Start();
  return {};
}

void ReplayLink::Close() {
  m_open = false;
  m_contents = {};
  m_inbound.clear();
  m_next = 0;
}

void ReplayLink::Start() { m_pacer = Pacer(); }

int64_t ReplayLink::MsUntilDue() const {
  if (AtEnd() || m_pace.asFastAsPossible) return 0;
  const uint64_t first = m_contents.records[m_inbound.front()].timeUs;
  const uint64_t at = m_contents.records[m_inbound[m_next]].timeUs;
  const std::chrono::microseconds sinceFirst(at > first ? static_cast<int64_t>(at - first) : 0);
  const auto wait = m_pacer.AtRecorded(sinceFirst, m_pace.factor) - Pacer::Clock::now();
  const double waitUs = static_cast<double>(std::chrono::duration_cast<std::chrono::microseconds>(wait).count());
  if (waitUs <= 0) return 0;
  // Rounded up, so that a wake-up never comes a moment too early.
  return static_cast<int64_t>(std::ceil(std::min(waitUs, 86400e6) / 1000.0));
}

std::vector<const CaptureRecord*> ReplayLink::TakeRound() {
  std::vector<const CaptureRecord*> round;
  if (AtEnd()) return round;
  const CaptureRecord& first = m_contents.records[m_inbound[m_next]];
  round.push_back(&first);
  ++m_next;
  // A round is the records read together; a file that does not say gives one each.
  constexpr size_t kMostPerRound = 6;  // as many as a live round reads at most
  while (first.round != 0 && !AtEnd() && round.size() < kMostPerRound) {
    const CaptureRecord& next = m_contents.records[m_inbound[m_next]];
    if (next.round != first.round || next.interfaceId != first.interfaceId) break;
    round.push_back(&next);
    ++m_next;
  }
  return round;
}

const CaptureInterface& ReplayLink::InterfaceOf(const CaptureRecord& record) const {
  static const CaptureInterface kNone;
  return record.interfaceId < m_contents.interfaces.size() ? m_contents.interfaces[record.interfaceId] : kNone;
}

}  // namespace ondrel
