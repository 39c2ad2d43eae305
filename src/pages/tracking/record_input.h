#pragma once
// How a text-record page reads its link: on a stream (serial, TCP) a record ends at
// its line end and may come in pieces; a datagram is one record as it stands.
//
// On a stream, bytes that bring no line end for a second are named once per link in
// the status line: a sender whose records end in something else would otherwise show
// nothing at all.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "pages/page_host.h"
#include "protocols/tracker/record_lines.h"
#include "report/reporter.h"

namespace ondrel {

template <size_t Capacity>
class RecordInput {
 public:
  static constexpr uint64_t kNoLineEndUs = 1000000;

  explicit RecordInput(const char* pageName) : m_pageName(pageName) {}

  // Hands every record the chunk completes to onRecord(std::string_view).
  template <typename OnRecord>
  void Feed(PageHost& host, ByteSpan bytes, OnRecord&& onRecord) {
    m_counters.bytesIn += bytes.size();
    if (!host.SerialIsOpen() && !host.TcpIsOpen()) {
      Reset();
      onRecord(AsText(bytes));  // a datagram is a record as it stands
      return;
    }
    const uint64_t endsBefore = m_lines.LineEnds();
    const DecoderCounters linesBefore = m_lines.Counters();
    m_lines.Feed(bytes, onRecord);
    // Overlong lines are the lines' to tell; records are counted by the page, which
    // alone knows which lines were records.
    m_counters.bytesDropped += m_lines.Counters().bytesDropped - linesBefore.bytesDropped;
    m_counters.recordsBad += m_lines.Counters().recordsBad - linesBefore.recordsBad;
    const uint64_t now = host.MonotonicUs();
    if (m_lines.LineEnds() != endsBefore || !m_lines.HoldsPartialLine()) {
      m_waitingSince.reset();
    } else if (!m_waitingSince) {
      m_waitingSince = now;
    }
    if (m_waitingSince) {
      host.RequestWakeUp(static_cast<uint32_t>(kNoLineEndUs / 1000));  // in case no more bytes come
    }
    CheckLineEnd(host);
  }
  // The wake-up the page asked for: bytes may still wait for their line end.
  void OnTimer(PageHost& host) { CheckLineEnd(host); }
  // The page's window is new: a line begun before is not joined to what comes now.
  void Reset() {
    m_lines.Clear();
    m_waitingSince.reset();
  }
  const RecordLines<Capacity>& Lines() const { return m_lines; }
  // A line the page read as a record.
  void CountRecord() { ++m_counters.recordsDecoded; }
  // Bytes from every link, records the page read, lines too long to be one.
  const DecoderCounters& Counters() const { return m_counters; }

 private:
  void CheckLineEnd(PageHost& host) {
    if (!m_waitingSince || host.MonotonicUs() - *m_waitingSince < kNoLineEndUs) return;
    if (m_toldLink == host.LinkGeneration()) return;
    m_toldLink = host.LinkGeneration();
    host.Report().StatusPrintf(
        "%s: bytes arrive but no line end (CR or LF) for a second; a record is read at its line end", m_pageName);
  }

  const char* m_pageName;
  RecordLines<Capacity> m_lines;
  std::optional<uint64_t> m_waitingSince;  // bytes since the last line end arrived from then
  uint64_t m_toldLink = 0;                 // the link the missing line end was named for
  DecoderCounters m_counters;
};

}  // namespace ondrel
