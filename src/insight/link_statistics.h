#pragma once
// How a stream behaves: records and bytes per second, what was bad or dropped, and the
// time between records (min, mean, max, 99th percentile) over the last second.
//
// Fed per record and per chunk in O(1) with fixed memory, so that it keeps up with
// 100,000 records a second; read at the display tick. The last second is ten slices of
// 100 ms: the slice now running and the nine before it (0.9 to 1 s of stream). Each
// slice keeps its count, sum, min and max exactly and the intervals in a log-linear
// histogram (exact below 64 us, then 32 bins per octave), so the 99th percentile is
// the nearest-rank value to within 1/64 of itself (the middle of its bin).
//
// Times are microseconds on the caller's clock; only differences mean anything. Bad
// records and dropped bytes are the decoder's counters, taken as they stand at Start
// and at each Read.
#include <array>
#include <cstddef>
#include <cstdint>

#include "core/decoder.h"

namespace ondrel {

struct LinkStats {
  double seconds = 0;    // since Start
  uint64_t records = 0;  // since Start
  uint64_t bytes = 0;
  uint64_t bad = 0;
  uint64_t dropped = 0;
  double recordsPerSecond = 0;  // over the last second
  double bytesPerSecond = 0;
  // The time between consecutive records that arrived in the last second, in
  // milliseconds; all 0 when fewer than two records came.
  uint64_t intervals = 0;
  double intervalMinMs = 0, intervalMeanMs = 0, intervalMaxMs = 0, intervalP99Ms = 0;
  // The same since Start (no percentile: that is kept for the last second only).
  uint64_t runIntervals = 0;
  double runIntervalMinMs = 0, runIntervalMeanMs = 0, runIntervalMaxMs = 0;
};

class LinkStatistics {
 public:
  static constexpr uint64_t kSliceUs = 100'000;
  static constexpr size_t kSlices = 10;

  // Forgets everything: counts from here, with the decoder's counters as they stand.
  void Start(uint64_t nowUs, const DecoderCounters& counters);

  // One decoded record at us (never before the previous one: a clock that went back
  // counts as no time passed).
  void OnRecord(uint64_t us) {
    Slice& slice = SliceAt(us);
    ++slice.records;
    ++m_records;
    if (m_haveLast) {
      const uint64_t interval = us > m_lastUs ? us - m_lastUs : 0;
      ++slice.intervals;
      slice.sumUs += interval;
      if (interval < slice.minUs) slice.minUs = interval;
      if (interval > slice.maxUs) slice.maxUs = interval;
      ++slice.bins[Bin(interval)];
      ++m_runIntervals;
      m_runSumUs += interval;
      if (interval < m_runMinUs) m_runMinUs = interval;
      if (interval > m_runMaxUs) m_runMaxUs = interval;
    }
    m_haveLast = true;
    if (us > m_lastUs) m_lastUs = us;
  }
  // A chunk of bytes handed to the page at us.
  void OnChunk(uint64_t us, size_t bytes) {
    SliceAt(us).bytes += bytes;
    m_bytes += bytes;
  }

  // The figures at nowUs, with the decoder's counters as they stand.
  LinkStats Read(uint64_t nowUs, const DecoderCounters& counters) const;

  // The histogram's bins, for tests of the percentile's resolution.
  static size_t Bin(uint64_t us);
  static uint64_t BinLow(size_t bin);
  static uint64_t BinHigh(size_t bin);  // inclusive

 private:
  static constexpr unsigned kSubBits = 6;   // 64 exact values, then 32 bins per octave
  static constexpr unsigned kMaxBits = 40;  // intervals up to about 12 days; longer ones share the last bin
  static constexpr size_t kBins = (kMaxBits - kSubBits + 2) * (size_t{1} << (kSubBits - 1));

  struct Slice {
    uint64_t number = UINT64_MAX;  // us / kSliceUs of the slice held; UINT64_MAX: none
    uint64_t records = 0;
    uint64_t bytes = 0;
    uint64_t intervals = 0;
    uint64_t sumUs = 0;
    uint64_t minUs = UINT64_MAX;
    uint64_t maxUs = 0;
    std::array<uint32_t, kBins> bins{};
  };

  Slice& SliceAt(uint64_t us) {
    const uint64_t number = (us < m_lastUs ? m_lastUs : us) / kSliceUs;
    Slice& slice = m_slices[number % kSlices];
    if (slice.number != number) Clear(slice, number);
    return slice;
  }
  static void Clear(Slice& slice, uint64_t number);

  std::array<Slice, kSlices> m_slices;
  uint64_t m_startUs = 0;
  uint64_t m_lastUs = 0;  // the latest record's time
  bool m_haveLast = false;
  uint64_t m_records = 0;
  uint64_t m_bytes = 0;
  uint64_t m_runIntervals = 0, m_runSumUs = 0, m_runMinUs = UINT64_MAX, m_runMaxUs = 0;
  DecoderCounters m_base;
};

}  // namespace ondrel
