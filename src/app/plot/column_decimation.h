#pragma once
// Min and max per pixel column: a trace of many thousand samples drawn in a few
// hundred columns needs only each column's extremes. A vertical stroke from min to max
// in every column shows every spike a full trace would, at the cost of two points a
// column, however fast the stream.
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

namespace ondrel::app::plot {

struct Sample {
  double t = 0;  // seconds
  double value = 0;
};

struct Column {
  double min = std::numeric_limits<double>::infinity();
  double max = -std::numeric_limits<double>::infinity();
  bool Empty() const { return min > max; }
};

// The columns of [from, to) split into width equal spans, each with the extremes of
// the samples in it. Samples outside the span and values that are not finite are left
// out; a column without samples is Empty. Samples need not be in time order.
std::vector<Column> DecimateColumns(std::span<const Sample> samples, double from, double to, int width);

// Adds one sample to the columns of [from, to) made by DecimateColumns.
void AddToColumns(std::vector<Column>& columns, double from, double to, const Sample& sample);

}  // namespace ondrel::app::plot
