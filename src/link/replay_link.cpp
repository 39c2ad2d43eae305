#include "link/replay_link.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "core/format.h"

namespace ondrel {

ReplayLink::ReplayLink() {
  m_due.setSingleShot(true);
  m_due.setTimerType(Qt::PreciseTimer);
}

ReplayLink::~ReplayLink() = default;

bool ReplayLink::IsReplayed(size_t index) const {
  // No page ever sees an empty chunk.
  const CaptureRecordList& records = m_contents.records;
  return records.Direction(index) == CaptureDirection::In && !records.Bytes(index).empty();
}

void ReplayLink::SkipToReplayed() {
  while (m_next < m_contents.records.size() && !IsReplayed(m_next)) ++m_next;
}

Status ReplayLink::Open(const std::string& path, ReplayPace pace) {
  Close();
  m_contents = ReadCaptureFile(path);
  for (size_t i = 0; i < m_contents.records.size(); ++i) {
    if (IsReplayed(i)) ++m_inboundCount;
  }
  if (m_inboundCount == 0) {
    std::string reason = m_contents.error.empty() ? "it holds no received data to replay" : m_contents.error;
    m_contents = {};
    return Status::Failure(0, std::move(reason));
  }
  SkipToReplayed();
  m_firstInbound = m_next;
  m_open = true;
  m_path = path;
  m_pace = pace;
  const CaptureRecord first = m_contents.records.front();
  m_kind = first.link;
  m_description = InterfaceOf(first);
  m_localPort = first.localPort;
  m_pacer = Pacer();
  return {};
}

void ReplayLink::Close() {
  m_due.stop();
  m_open = false;
  m_contents = {};
  m_inboundCount = 0;
  m_firstInbound = 0;
  m_next = 0;
  m_replayed = 0;
}

void ReplayLink::Watch(ReceivePoll& poll, LinkSink& sink) {
  QObject::connect(&m_due, &QTimer::timeout, &poll, [&poll] { poll.Wake(); });
  m_pacer = Pacer();
  poll.WatchSignalled([this, &sink] { return ReadRound(sink); });
}

ReceivePoll::RoundEnd ReplayLink::ReadRound(LinkSink& sink) {
  if (!IsOpen() || AtEnd()) return ReceivePoll::RoundEnd::Quiet;
  // Woken early (a box closed, a stray wake): wait for the round's time.
  if (const int64_t waitMs = MsUntilDue(); waitMs > 0) {
    m_due.start(static_cast<int>(waitMs));
    return ReceivePoll::RoundEnd::Drained;
  }
  sink.OnRoundStart();
  const std::vector<CaptureRecord> records = TakeRound();
  if (!records.empty()) sink.OnReplayRound(records.front().timeUs);
  for (const CaptureRecord& record : records) {
    // A stream chunk goes in the live read's size; a datagram is cut as a live read cuts it.
    const bool datagram = record.link == CaptureLink::Udp;
    const size_t most = datagram ? kDatagramBytes : kStreamReadBytes;
    m_kind = record.link;
    if (const CaptureInterface& link = InterfaceOf(record); !(link == m_description)) m_description = link;
    m_localPort = record.localPort;
    if (datagram) sink.OnDatagramSender(record.peer);
    const std::string& bytes = record.bytes;  // the round's own copy: the page may close the replay
    for (size_t at = 0; at < bytes.size() && IsOpen(); at += most) {
      const size_t n = std::min(most, bytes.size() - at);
      std::memcpy(m_buffer.data(), bytes.data() + at, n);
      sink.OnChunk(m_buffer.data(), n);
      if (datagram) break;
    }
    if (!IsOpen()) return ReceivePoll::RoundEnd::Quiet;
  }
  if (AtEnd()) {
    sink.OnEnded(Format("Replay %s ended: %zu records replayed", m_path.c_str(), Replayed()));
    return ReceivePoll::RoundEnd::Quiet;
  }
  if (m_pace.stepped) sink.OnReplayStep();
  const int64_t waitMs = MsUntilDue();
  if (waitMs <= 0) return ReceivePoll::RoundEnd::MoreWaiting;  // the event loop runs in between
  m_due.start(static_cast<int>(waitMs));
  return ReceivePoll::RoundEnd::Drained;
}

ByteCount ReplayLink::Write(const void*, size_t, const Ipv4Endpoint&) {
  return ByteCount::Failure(EBADF, "a replay sends nothing");
}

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
  constexpr size_t kMostPerRound = kDatagramsPerRound;  // as many as a live round reads at most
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
