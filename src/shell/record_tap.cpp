#include "shell/record_tap.h"

#include <algorithm>

namespace ondrel {

void RecordTap::ShowPage(const Page* page) {
  m_page = page;
  // A page with no fields of its own (ASCII, Hex, ...) has no record but the chunk it
  // is handed: that counts, so records/s and intervals mean something there too.
  m_chunkIsRecord = page != nullptr && page->Fields().empty() && page->Counters() == nullptr;
  Restart();
}

void RecordTap::StartLive() {
  m_linkOpenUs = m_pageClockUs();
  m_replay = false;
  Restart();
}

void RecordTap::StartReplay() {
  m_replay = true;
  m_replayFirstRoundUs = UINT64_MAX;
  m_replayRoundUs = 0;
  Restart();
}

void RecordTap::OnReplayRound(uint64_t recordedUs) {
  if (m_replayFirstRoundUs == UINT64_MAX) m_replayFirstRoundUs = recordedUs;
  m_replayRoundUs = std::max(m_replayRoundUs, recordedUs);
}

uint64_t RecordTap::ClockUs() const {
  if (m_replay) return m_replayFirstRoundUs == UINT64_MAX ? 0 : m_replayRoundUs - m_replayFirstRoundUs;
  const uint64_t now = m_pageClockUs();
  return now > m_linkOpenUs ? now - m_linkOpenUs : 0;
}

void RecordTap::BeforeChunk(size_t length) {
  m_hostCounters.bytesIn += length;
  if (!Stamping()) return;
  m_chunkUs = ClockUs();
  if (m_statisticsOn) m_statistics.OnChunk(m_chunkUs, length);
}

void RecordTap::AfterChunk() {
  if (!m_chunkIsRecord) return;
  // Such a record carries no values, so CSV and the stream hear nothing of it.
  ++m_hostCounters.recordsDecoded;
  if (m_statisticsOn) m_statistics.OnRecord(m_chunkUs);
}

void RecordTap::OnRecord(std::span<const double> values) {
  ++m_hostCounters.recordsDecoded;
  if (!Stamping() || m_page == nullptr) return;
  if (m_statisticsOn) m_statistics.OnRecord(m_chunkUs);
  for (Observer* observer : m_observers) observer->OnRecord(*m_page, m_chunkUs, values);
}

void RecordTap::AddObserver(Observer* observer) {
  if (observer == nullptr) return;
  if (std::find(m_observers.begin(), m_observers.end(), observer) == m_observers.end()) {
    m_observers.push_back(observer);
  }
}

void RecordTap::RemoveObserver(Observer* observer) {
  m_observers.erase(std::remove(m_observers.begin(), m_observers.end(), observer), m_observers.end());
}

void RecordTap::SetStatisticsOn(bool on) {
  m_statisticsOn = on;
  Restart();
}

void RecordTap::Restart() {
  if (m_statisticsOn) m_statistics.Start(ClockUs(), PageCounters());
}

DecoderCounters RecordTap::PageCounters() const {
  if (m_page != nullptr) {
    if (const DecoderCounters* counters = m_page->Counters()) return *counters;
  }
  return m_hostCounters;
}

}  // namespace ondrel
