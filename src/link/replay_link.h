#pragma once
// A capture file as a link: its inbound records come back round by round, in the
// rounds they were read in, at the recorded pace times a factor or as fast as the
// event loop allows. Each record goes to the sink as a live read would give it (a
// stream chunk in reads of 90 bytes, a datagram with its sender), so a page cannot
// tell a replay from a live link.
#include <QTimer>
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "capture/capture_reader.h"
#include "capture/replay_pace.h"
#include "link/link.h"
#include "link/link_target.h"

namespace ondrel {

class ReplayLink : public Link {
 public:
  ReplayLink();
  ~ReplayLink() override;

  // Reads the file; succeeds when it has records to replay (damage after them is kept
  // in Damage()), otherwise the reason.
  Status Open(const std::string& path, ReplayPace pace);

  const std::string& Path() const { return m_path; }
  const ReplayPace& Pace() const { return m_pace; }
  const std::string& Damage() const { return m_contents.error; }
  const CaptureContents& Contents() const { return m_contents; }
  size_t InboundCount() const { return m_inboundCount; }
  size_t Replayed() const { return m_replayed; }
  bool AtEnd() const { return m_replayed >= m_inboundCount; }

  // The interface and kind of the record last handed over (before the first, those
  // of the file's first record); its local port for a datagram.
  const CaptureInterface& Description() const override { return m_description; }
  CaptureLink Kind() const override { return m_kind; }
  uint16_t LocalPort() const override { return m_localPort; }
  bool IsOpen() const override { return m_open; }
  // Starts the clock the pace counts from; the first round is due at once.
  void Watch(ReceivePoll& poll, LinkSink& sink) override;
  // The next round when it is due (woken early, it waits for its time); after the
  // last, the sink hears that the replay ended.
  ReceivePoll::RoundEnd ReadRound(LinkSink& sink) override;
  // A replay sends nothing: what pages write is the session's to keep.
  ByteCount Write(const void* data, size_t length, const Ipv4Endpoint& to) override;
  void Close() override;

  // Milliseconds until the next round is due: 0 when due now or as fast as possible.
  int64_t MsUntilDue() const;
  // The next round's inbound records (those read in one round, in order); advances.
  std::vector<CaptureRecord> TakeRound();

 private:
  const CaptureInterface& InterfaceOf(const CaptureRecord& record) const;
  // The inbound records with bytes are the ones replayed; the rest are passed over.
  bool IsReplayed(size_t index) const;
  void SkipToReplayed();

  bool m_open = false;
  std::string m_path;
  ReplayPace m_pace;
  CaptureContents m_contents;
  size_t m_inboundCount = 0;
  size_t m_firstInbound = 0;  // the record the pace counts from
  size_t m_next = 0;          // the next record to replay, once SkipToReplayed has run
  size_t m_replayed = 0;
  Pacer m_pacer;  // the recorded times, scaled by the pace, count from its start
  QTimer m_due;   // single shot: the next round at the recorded pace
  CaptureInterface m_description;
  CaptureLink m_kind = CaptureLink::Udp;
  uint16_t m_localPort = 0;
  std::array<char, kDatagramBytes + 1> m_buffer{};
};

}  // namespace ondrel
