// A sparse index over a column of values that never decrease, such as the
// X of a time series: every 1,024th value is kept, so that the points whose
// values lie within a range are found by a binary search after the column
// itself has left the CPU. Pure logic, no GL.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace graph {

// Indexes [first, end) of a column's points.
struct IndexSpan {
  uint64_t first = 0;
  uint64_t end = 0;
  bool operator==(const IndexSpan&) const = default;
};

struct AscendingIndex {
  // One value kept for every kStride values of the column.
  static constexpr uint64_t kStride = 1024;

  bool finite = false;     // every value is finite (true for an empty column)
  bool ascending = false;  // every value is finite and none is below the one before it
  uint64_t count = 0;      // values in the column
  // The values at indexes 0, kStride, 2 kStride, ...; kept only when
  // ascending.
  std::vector<float> samples;
  float last = -3.4028235e38f;  // the column's last value, while ascending

  // One pass over values: whether they are finite and ascending, and the
  // samples when they are.
  static AscendingIndex Of(std::span<const float> values);

  // The index of the column with values appended to it, as Of would give
  // for the whole column; costs what the new values cost.
  void Extend(std::span<const float> values);

  // The indexes of an ascending column that hold every value v with
  // low <= v <= high, found from the samples alone: the span may hold more
  // values, up to kStride on either side, never fewer. Empty (first ==
  // end) when no value can lie within. Only meaningful when ascending.
  IndexSpan Within(double low, double high) const;
};

}  // namespace graph
