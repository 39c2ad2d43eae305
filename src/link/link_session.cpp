#include "link/link_session.h"

#include <cerrno>
#include <chrono>

#include "link/replay_link.h"

namespace ondrel {
namespace {

const CaptureInterface kSenderInterface{CaptureLink::Udp, "udp-sender", "the Send UDP socket"};

}  // namespace

LinkSession::LinkSession(Client& client, QObject* parent) : QObject(parent), m_client(client) {
  connect(&m_reopen, &QTimer::timeout, this, &LinkSession::TryReopen);
  m_poll.SetAfterRound([this] {
    FlushRecording();
    // No round runs now: links closed during one can go.
    m_retired.clear();
  });
}

LinkSession::~LinkSession() {
  Close();
  m_sender.Close();
}

uint64_t LinkSession::MonotonicUs() {
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(now).count());
}

void LinkSession::Replace(std::unique_ptr<Link> link, ReplayLink* replay) {
  Close();
  if (m_link) m_retired.push_back(std::move(m_link));
  if (!m_poll.Busy()) m_retired.clear();
  m_link = std::move(link);
  m_replay = replay;
}

ReplayLink& LinkSession::AdoptReplay(std::unique_ptr<ReplayLink> replay) {
  ReplayLink& adopted = *replay;
  Replace(std::move(replay), &adopted);
  m_replayWrites.clear();
  return adopted;
}

void LinkSession::StartReading() {
  if (m_link) m_link->Watch(m_poll, *this);
}

void LinkSession::Close() {
  m_reopen.stop();
  m_poll.Stop();
  if (m_link) m_link->Close();
  m_replayFinished = false;
}

void LinkSession::CloseSerialPort() {
  if (m_link && m_replay == nullptr && m_link->Kind() == CaptureLink::Serial) m_link->Close();
}

bool LinkSession::IsOpen() const { return m_link && m_link->IsOpen(); }

bool LinkSession::IsOpen(CaptureLink kind) const { return IsOpen() && m_link->Kind() == kind; }

uint16_t LinkSession::BoundUdpPort() const {
  return m_replay == nullptr && IsOpen(CaptureLink::Udp) ? m_link->LocalPort() : 0;
}

bool LinkSession::Replaying() const { return m_replay != nullptr && m_replay->IsOpen(); }

ByteCount LinkSession::Write(CaptureLink kind, const void* data, size_t length, const Ipv4Endpoint& to) {
  if (Replaying()) {
    if (m_replay->Kind() != kind) return ByteCount::Failure(EBADF, "the replay is of another kind of link");
    CaptureRecord kept;
    kept.link = kind;
    kept.direction = CaptureDirection::Out;
    kept.peer = to;
    kept.pageId = m_client.PageOnShow();
    kept.round = m_round;
    kept.bytes.assign(static_cast<const char*>(data), length);
    // Kept for comparison up to a bound; a long replay does not grow without end.
    if (m_replayWrites.size() < kMaxKeptReplayWrites) m_replayWrites.push_back(std::move(kept));
    Record(CaptureDirection::Out, m_replay->Description(), m_replay->LocalPort(), data, length, to);
    return length;
  }
  if (!IsOpen(kind)) return ByteCount::Failure(EBADF, "no such link is open");
  const ByteCount written = m_link->Write(data, length, to);
  if (written.ok()) {
    Record(CaptureDirection::Out, m_link->Description(), m_link->LocalPort(), data, written.value(), to);
  }
  return written;
}

ByteCount LinkSession::SendFromSender(const Ipv4Endpoint& to, const void* data, size_t length) {
  const ByteCount sent = m_sender.SendTo(to, data, length);
  if (sent.ok()) Record(CaptureDirection::Out, kSenderInterface, 0, data, sent.value(), to);
  return sent;
}

void LinkSession::StartReopening() { m_reopen.start(kReopenEveryMs); }

void LinkSession::TryReopen() {
  // An open that fails (the device is not back, or its node is still being set up)
  // is tried again at the next tick, silently.
  if (!m_link || !m_link->Reopen().ok()) return;
  m_reopen.stop();
  m_client.OnLinkBack();
  StartReading();
}

// ---- Recording ----

Status LinkSession::StartRecording(const std::string& path, uint64_t wallClockUs) {
  const std::string error = m_recorder.Open(path, wallClockUs, MonotonicUs());
  if (!error.empty()) return Status::Failure(0, error);
  return {};
}

void LinkSession::FlushRecording() { ReportRecording(m_recorder.IsOpen() ? m_recorder.Flush() : std::string()); }

bool LinkSession::StopRecording() {
  if (!m_recorder.IsOpen()) return false;
  FlushRecording();
  if (!m_recorder.IsOpen()) return false;  // the write failed and said so
  m_recorder.Close();
  return true;
}

void LinkSession::Record(CaptureDirection direction, const CaptureInterface& link, uint16_t localPort, const void* data,
                         size_t length, const Ipv4Endpoint& peer) {
  if (!m_recorder.IsOpen() || length == 0) return;
  CaptureRecord& record = m_recordMeta;
  record.link = link.link;
  record.direction = direction;
  record.peer = peer;
  record.localPort = link.link == CaptureLink::Udp ? localPort : 0;
  record.pageId = m_client.PageOnShow();
  record.round = m_round;
  // Within a read round the records wait for its end and go in one write; anything
  // else (a click's send, a page's timer) is written at once.
  const bool inRound = m_poll.Busy();
  ReportRecording(
      m_recorder.Write(link, record, std::string_view(static_cast<const char*>(data), length), MonotonicUs(), inRound));
}

void LinkSession::ReportRecording(const std::string& error) {
  if (!error.empty()) m_client.OnRecordingFailed(error);
}

// ---- The open link's rounds ----

void LinkSession::OnRoundStart() { ++m_round; }

void LinkSession::OnDatagramSender(const Ipv4Endpoint& from) { m_client.OnDatagramSender(from); }

void LinkSession::OnChunk(char* data, size_t length) {
  m_poll.ChunkDelivered();
  if (m_observer) m_observer(m_client.PageOnShow(), data, static_cast<int>(length), m_round);
  if (m_recorder.IsOpen() && m_link) {
    Record(CaptureDirection::In, m_link->Description(), m_link->LocalPort(), data, length, m_client.DatagramPeer());
  }
  m_client.OnChunk(data, length);
}

void LinkSession::OnGone() {
  m_poll.Stop();
  if (m_link) m_link->Close();  // releases the descriptor and the lock
  m_client.OnLinkGone();
}

void LinkSession::OnEnded(const std::string& why) {
  const bool replay = m_replay != nullptr;
  if (replay) m_replayFinished = true;
  m_client.OnLinkEnded(why, replay);
}

}  // namespace ondrel
