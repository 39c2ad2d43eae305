#include "link/replay_link.h"

#include <algorithm>
#include <cmath>

namespace ondrel {

bool ReplayLink::IsReplayed(size_t index) const {
  // No page ever sees an empty chunk.
  const CaptureRecordList& records = m_contents.records;
  return records.Direction(index) == CaptureDirection::In && !records.Bytes(index).empty();
}

void ReplayLink::SkipToReplayed() {
  while (m_next < m_contents.records.size() && !IsReplayed(m_next)) ++m_next;
}

std::string ReplayLink::Open(const std::string& path, ReplayPace pace) {
  Close();
  m_contents = ReadCaptureFile(path);
  for (size_t i = 0; i < m_contents.records.size(); ++i) {
    if (IsReplayed(i)) ++m_inboundCount;
  }
  if (m_inboundCount == 0) {
    std::string reason = m_contents.error.empty() ? "it holds no received data to replay" : m_contents.error;
    m_contents = {};
    return reason;
  }
  SkipToReplayed();
  m_firstInbound = m_next;
  m_open = true;
  m_path = path;
  m_pace = pace;
  Start();
  return {};
}

void ReplayLink::Close() {
  m_open = false;
  m_contents = {};
  m_inboundCount = 0;
  m_firstInbound = 0;
  m_next = 0;
  m_replayed = 0;
}

void ReplayLink::Start() { m_pacer = Pacer(); }

int64_t ReplayLink::MsUntilDue() const {
  if (AtEnd() || m_pace.asFastAsPossible) return 0;
  const uint64_t first = m_contents.records.TimeUs(m_firstInbound);
  const uint64_t at = m_contents.records.TimeUs(m_next);
  const std::chrono::microseconds sinceFirst(at > first ? static_cast<int64_t>(at - first) : 0);
  const auto wait = m_pacer.AtRecorded(sinceFirst, m_pace.factor) - Pacer::Clock::now();
  const double waitUs = static_cast<double>(std::chrono::duration_cast<std::chrono::microseconds>(wait).count());
  if (waitUs <= 0) return 0;
  // Rounded up, so that a wake-up never comes a moment too early.
  return static_cast<int64_t>(std::ceil(std::min(waitUs, 86400e6) / 1000.0));
}

std::vector<CaptureRecord> ReplayLink::TakeRound() {
  std::vector<CaptureRecord> round;
  if (AtEnd()) return round;
  const CaptureRecordList& records = m_contents.records;
  const size_t first = m_next;
  auto take = [&] {
    round.push_back(records[m_next]);
    ++m_replayed;
    ++m_next;
    SkipToReplayed();
  };
  take();
  // A round is the records read together; a file that does not say gives one each.
  constexpr size_t kMostPerRound = 6;  // as many as a live round reads at most
  while (records.Round(first) != 0 && !AtEnd() && round.size() < kMostPerRound) {
    if (records.Round(m_next) != records.Round(first) || records.InterfaceId(m_next) != records.InterfaceId(first)) {
      break;
    }
    take();
  }
  return round;
}

const CaptureInterface& ReplayLink::InterfaceOf(const CaptureRecord& record) const {
  static const CaptureInterface kNone;
  return record.interfaceId < m_contents.interfaces.size() ? m_contents.interfaces[record.interfaceId] : kNone;
}

}  // namespace ondrel
