/*
 * Sorts samples into pixel columns by time, keeping each column's minimum and maximum value;
 * DecimateColumns makes width empty columns and feeds every sample through AddToColumns.
 */
#include "app/plot/column_decimation.h"

#include <algorithm>
#include <cmath>

namespace ondrel::app::plot {

void AddToColumns(std::vector<Column>& columns, double from, double to, const Sample& sample) {
  // Written as negated comparisons so that NaN bounds and NaN times are rejected as well.
  if (columns.empty() || !(to > from) || !std::isfinite(sample.value)) return;
  if (!(sample.t >= from) || !(sample.t < to)) return;
  // For [0, 10) in 100 columns, t = 2.55 gives 25.5 and lands in column 25.
  const double at = (sample.t - from) / (to - from) * static_cast<double>(columns.size());
  // Rounding can put a sample a hair under to into the column past the last.
  const size_t index = std::min(columns.size() - 1, static_cast<size_t>(at));
  Column& column = columns[index];
  column.min = std::min(column.min, sample.value);
  column.max = std::max(column.max, sample.value);
}

std::vector<Column> DecimateColumns(std::span<const Sample> samples, double from, double to, int width) {
  // A negative width gives no columns, so every sample is dropped.
  std::vector<Column> columns(static_cast<size_t>(std::max(0, width)));
  for (const Sample& sample : samples) AddToColumns(columns, from, to, sample);
  return columns;
}

}  // namespace ondrel::app::plot
