#include "insight/link_statistics.h"

#include <algorithm>
#include <bit>

namespace ondrel {

size_t LinkStatistics::Bin(uint64_t us) {
  constexpr uint64_t kLargest = (uint64_t{1} << kMaxBits) - 1;
  const uint64_t v = std::min(us, kLargest);
  if (v < (uint64_t{1} << kSubBits)) return static_cast<size_t>(v);
  const unsigned shift = static_cast<unsigned>(std::bit_width(v)) - kSubBits;
  return static_cast<size_t>(shift) * (size_t{1} << (kSubBits - 1)) + static_cast<size_t>(v >> shift);
}

uint64_t LinkStatistics::BinLow(size_t bin) {
  if (bin < (size_t{1} << kSubBits)) return bin;
  const size_t perOctave = size_t{1} << (kSubBits - 1);
  const unsigned shift = static_cast<unsigned>(bin / perOctave - 1);
  return static_cast<uint64_t>(bin % perOctave + perOctave) << shift;
}

uint64_t LinkStatistics::BinHigh(size_t bin) {
  if (bin < (size_t{1} << kSubBits)) return bin;
  const unsigned shift = static_cast<unsigned>(bin / (size_t{1} << (kSubBits - 1)) - 1);
  return BinLow(bin) + (uint64_t{1} << shift) - 1;
}

void LinkStatistics::Clear(Slice& slice, uint64_t number) {
  slice.number = number;
  slice.records = slice.bytes = slice.intervals = slice.sumUs = slice.maxUs = 0;
  slice.minUs = UINT64_MAX;
  slice.bins.fill(0);
}

void LinkStatistics::Start(uint64_t nowUs, const DecoderCounters& counters) {
  for (Slice& slice : m_slices) slice.number = UINT64_MAX;  // cleared when next used
  m_startUs = nowUs;
  m_lastUs = nowUs;
  m_haveLast = false;
  m_records = 0;
  m_bytes = 0;
  m_runIntervals = m_runSumUs = m_runMaxUs = 0;
  m_runMinUs = UINT64_MAX;
  m_base = counters;
}

LinkStats LinkStatistics::Read(uint64_t nowUs, const DecoderCounters& counters) const {
  LinkStats stats;
  const uint64_t now = std::max(nowUs, m_lastUs);
  stats.seconds = static_cast<double>(now - m_startUs) / 1e6;
  stats.records = m_records;
  stats.bytes = m_bytes;
  // Counters that went back belong to another decoder (a new page): nothing counted.
  stats.bad = counters.recordsBad >= m_base.recordsBad ? counters.recordsBad - m_base.recordsBad : 0;
  stats.dropped = counters.bytesDropped >= m_base.bytesDropped ? counters.bytesDropped - m_base.bytesDropped : 0;

  if (m_runIntervals > 0) {
    stats.runIntervals = m_runIntervals;
    stats.runIntervalMinMs = static_cast<double>(m_runMinUs) / 1e3;
    stats.runIntervalMaxMs = static_cast<double>(m_runMaxUs) / 1e3;
    stats.runIntervalMeanMs = static_cast<double>(m_runSumUs) / static_cast<double>(m_runIntervals) / 1e3;
  }

  const uint64_t nowSlice = now / kSliceUs;
  const uint64_t firstSlice = nowSlice >= kSlices - 1 ? nowSlice - (kSlices - 1) : 0;
  const uint64_t windowStart = std::max(m_startUs, firstSlice * kSliceUs);
  uint64_t records = 0, bytes = 0, sum = 0, minUs = UINT64_MAX, maxUs = 0;
  std::array<const Slice*, kSlices> held{};
  size_t heldCount = 0;
  for (const Slice& slice : m_slices) {
    if (slice.number == UINT64_MAX || slice.number < firstSlice || slice.number > nowSlice) continue;
    held[heldCount++] = &slice;
    records += slice.records;
    bytes += slice.bytes;
    stats.intervals += slice.intervals;
    sum += slice.sumUs;
    minUs = std::min(minUs, slice.minUs);
    maxUs = std::max(maxUs, slice.maxUs);
  }
  const double span = static_cast<double>(now > windowStart ? now - windowStart : 0) / 1e6;
  if (span > 0) {
    stats.recordsPerSecond = static_cast<double>(records) / span;
    stats.bytesPerSecond = static_cast<double>(bytes) / span;
  }
  if (stats.intervals == 0) return stats;

  stats.intervalMinMs = static_cast<double>(minUs) / 1e3;
  stats.intervalMaxMs = static_cast<double>(maxUs) / 1e3;
  stats.intervalMeanMs = static_cast<double>(sum) / static_cast<double>(stats.intervals) / 1e3;
  // Nearest rank: the smallest interval that at least 99 % of them do not exceed. From
  // the top down, it is the one at which the count reaches n - ceil(0.99 n) + 1.
  const uint64_t rank = (stats.intervals * 99 + 99) / 100;
  const uint64_t fromTop = stats.intervals - rank + 1;
  uint64_t seen = 0;
  for (size_t bin = Bin(maxUs) + 1; bin-- > 0;) {
    for (size_t i = 0; i < heldCount; ++i) seen += held[i]->bins[bin];
    if (seen >= fromTop) {
      const uint64_t low = BinLow(bin), high = BinHigh(bin);
      const double middle = (static_cast<double>(low) + static_cast<double>(high)) / 2;
      const double value = std::clamp(middle, static_cast<double>(minUs), static_cast<double>(maxUs));
      stats.intervalP99Ms = value / 1e3;
      break;
    }
  }
  return stats;
}

}  // namespace ondrel
