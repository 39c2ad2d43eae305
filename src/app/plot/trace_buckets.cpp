#include "app/plot/trace_buckets.h"

#include <algorithm>
#include <cmath>

namespace ondrel::app::plot {

void TraceBuckets::SetRange(double rangeSeconds) {
  m_range = rangeSeconds > 0 ? rangeSeconds : 10.0;
  m_width = m_range / kBuckets;
  Clear();
}

void TraceBuckets::Clear() { m_buckets.assign(kBuckets, Bucket{}); }

void TraceBuckets::Add(double t, double value) {
  if (!std::isfinite(value) || !std::isfinite(t)) return;
  const auto index = static_cast<int64_t>(std::floor(t / m_width));
  Bucket& bucket = m_buckets[static_cast<size_t>(((index % kBuckets) + kBuckets) % kBuckets)];
  const auto v = static_cast<float>(value);
  if (bucket.index != index) {
    // The slot held a span a whole range ago: it starts over.
    bucket = Bucket{index, v, v};
    return;
  }
  bucket.min = std::min(bucket.min, v);
  bucket.max = std::max(bucket.max, v);
}

std::vector<Column> TraceBuckets::Columns(double to, int width) const {
  const double from = to - m_range;
  std::vector<Column> columns(static_cast<size_t>(std::max(0, width)));
  const auto first = static_cast<int64_t>(std::floor(from / m_width));
  for (int64_t index = first; index < first + kBuckets + 1; ++index) {
    const Bucket& bucket = m_buckets[static_cast<size_t>(((index % kBuckets) + kBuckets) % kBuckets)];
    if (bucket.index != index) continue;
    // A bucket stands at its middle: its samples are within half a bucket of it. The
    // newest bucket may have its middle past to while its samples came before it: it
    // stands in the last column, or the latest record would show only once the next one
    // moves the chart on, and idle that is never.
    const double t = std::min((static_cast<double>(index) + 0.5) * m_width, std::nextafter(to, from));
    AddToColumns(columns, from, to, Sample{t, bucket.min});
    AddToColumns(columns, from, to, Sample{t, bucket.max});
  }
  return columns;
}

}  // namespace ondrel::app::plot
