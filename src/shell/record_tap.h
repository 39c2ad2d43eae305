#pragma once
// What the page on show decodes, on its way to the link statistics and to whoever
// observes records (CSV, plots, streams). Records are stamped on the record clock:
// microseconds since the link opened, and during a replay the recorded time since the
// replay's first read round, so that a replay at any pace gives the times the rig sent
// at. Every record of one chunk carries the chunk's time. Nothing is stamped or counted
// into the statistics until someone asks (statistics on, or an observer).
// The host's page clock is read only while stamping: an unobserved chunk costs no clock
// reading.
#include <cstdint>
#include <functional>
#include <span>
#include <utility>
#include <vector>

#include "core/decoder.h"
#include "insight/link_statistics.h"
#include "pages/page.h"

namespace ondrel {

class RecordTap {
 public:
  explicit RecordTap(std::function<uint64_t()> pageClockUs) : m_pageClockUs(std::move(pageClockUs)) {}

  class Observer {
   public:
    virtual ~Observer() = default;
    // One record of page (the page on show): its values in the order of its Fields().
    virtual void OnRecord(const Page& page, uint64_t us, std::span<const double> values) = 0;
  };

  // Another page is on show (or none): its records, and its counters, from here on.
  void ShowPage(const Page* page);
  // A live link opened: the record clock counts from now.
  void StartLive();
  // A replay opened: the record clock follows its recorded rounds.
  void StartReplay();
  void OnReplayRound(uint64_t recordedUs);
  uint64_t ClockUs() const;

  // A chunk is about to go to the page on show, and has gone.
  void BeforeChunk(size_t length);
  void AfterChunk();
  // The page on show decoded a record.
  void OnRecord(std::span<const double> values);

  // The observer must outlive its registration; nothing is copied per record.
  void AddObserver(Observer* observer);
  void RemoveObserver(Observer* observer);

  // Link statistics of the page on show, off until asked for (they cost a little per
  // record). Started afresh when a link opens and when another page is shown; read at
  // the display tick: nothing here wakes anyone.
  void SetStatisticsOn(bool on);
  bool StatisticsOn() const { return m_statisticsOn; }
  LinkStats Statistics() const { return m_statistics.Read(ClockUs(), PageCounters()); }
  // The counters of the page on show's decoder; for a page without one, the bytes
  // handed to it and the records it reported, as counted here.
  DecoderCounters PageCounters() const;

 private:
  void Restart();
  bool Stamping() const { return m_statisticsOn || !m_observers.empty(); }

  std::function<uint64_t()> m_pageClockUs;
  const Page* m_page = nullptr;
  bool m_chunkIsRecord = false;  // the page on show has no records of its own: each chunk is one
  uint64_t m_linkOpenUs = 0;     // page clock when the link opened
  bool m_replay = false;
  uint64_t m_replayFirstRoundUs = UINT64_MAX;  // recorded time of the replay's first round
  uint64_t m_replayRoundUs = 0;                // and of the round being handed over
  uint64_t m_chunkUs = 0;                      // the record clock at the chunk being handed over
  DecoderCounters m_hostCounters;              // for pages without a decoder of their own
  bool m_statisticsOn = false;
  LinkStatistics m_statistics;
  std::vector<Observer*> m_observers;
};

}  // namespace ondrel
