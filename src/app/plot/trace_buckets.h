#pragma once
// One field's recent history at bounded cost: the time axis is cut into kBuckets
// buckets of equal width covering the plot's range, each keeping the min and max of
// the samples that fell into it. Adding a sample is O(1) and memory is fixed however
// fast records come (100,000 a second and more); a repaint decimates at most
// kBuckets buckets into its pixel columns.
#include <array>
#include <cstdint>
#include <vector>

#include "app/plot/column_decimation.h"

namespace ondrel::app::plot {

class TraceBuckets {
 public:
  static constexpr int kBuckets = 4096;  // a few times the widest plot's columns

  explicit TraceBuckets(double rangeSeconds = 10.0) { SetRange(rangeSeconds); }

  // Forgets the history: the buckets' width follows the range.
  void SetRange(double rangeSeconds);
  double Range() const { return m_range; }
  void Clear();

  void Add(double t, double value);

  // The extremes per column of [to - Range(), to) in width columns.
  std::vector<Column> Columns(double to, int width) const;

 private:
  struct Bucket {
    int64_t index = -1;  // which span of the time axis it holds now
    float min = 0;
    float max = 0;
  };

  double m_range = 10.0;
  double m_width = 10.0 / kBuckets;
  std::vector<Bucket> m_buckets;
};

}  // namespace ondrel::app::plot
