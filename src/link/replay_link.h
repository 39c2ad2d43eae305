#pragma once
// A capture file as a link: its inbound records come back round by round, in the
// rounds they were read in, at the recorded pace times a factor or as fast as the
// event loop allows. The main dialog hands each record to the page on show through
// its one dispatch, so a page cannot tell a replay from a live link.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "capture/capture_reader.h"
#include "capture/replay_pace.h"
#include "link/link_target.h"

namespace ondrel {

class ReplayLink {
 public:
  // Reads the file; "" when it has records to replay (damage after them is kept in
  // Damage()), otherwise the reason.
  std::string Open(const std::string& path, ReplayPace pace);
  void Close();
  bool IsOpen() const { return m_open; }

  const std::string& Path() const { return m_path; }
  const ReplayPace& Pace() const { return m_pace; }
  const std::string& Damage() const { return m_contents.error; }
  const CaptureContents& Contents() const { return m_contents; }
  size_t InboundCount() const { return m_inboundCount; }
  size_t Replayed() const { return m_replayed; }
  bool AtEnd() const { return m_replayed >= m_inboundCount; }

  // Starts the clock the pace counts from (the first round is due at once).
  void Start();
  // Milliseconds until the next round is due: 0 when due now or as fast as possible.
  int64_t MsUntilDue() const;
  // The next round's inbound records (those read in one round, in order); advances.
  std::vector<CaptureRecord> TakeRound();
  const CaptureInterface& InterfaceOf(const CaptureRecord& record) const;

 private:
  bool m_open = false;
  std::string m_path;
  ReplayPace m_pace;
  CaptureContents m_contents;
  // The inbound records with bytes are the ones replayed; the rest are passed over.
  bool IsReplayed(size_t index) const;
  void SkipToReplayed();
  size_t m_inboundCount = 0;
  size_t m_firstInbound = 0;  // the record the pace counts from
  size_t m_next = 0;          // the next record to replay, once SkipToReplayed has run
  size_t m_replayed = 0;
  Pacer m_pacer;  // the recorded times, scaled by the pace, count from its start
};

}  // namespace ondrel
