// The sparse index over ascending columns and its conservative search.
#include "graph/ascending_index.h"

#include <algorithm>
#include <cmath>

namespace graph {

AscendingIndex AscendingIndex::Of(std::span<const float> values) {
  AscendingIndex index;
  index.count = values.size();
  bool finite = true;
  bool ascending = true;
  float previous = -INFINITY;
  for (float value : values) {
    // Written so that a NaN fails both tests.
    if (!(std::fabs(value) <= 3.4028235e38f)) finite = false;
    if (!(value >= previous)) ascending = false;
    previous = value;
  }
  index.finite = finite;
  index.ascending = finite && ascending;
  if (index.ascending) {
    index.samples.reserve((values.size() + kStride - 1) / kStride);
    for (uint64_t i = 0; i < values.size(); i += kStride) index.samples.push_back(values[i]);
  }
  return index;
}

IndexSpan AscendingIndex::Within(double low, double high) const {
  if (samples.empty() || !(low <= high)) return {};
  // Sample j is the value at j * kStride. Every value before the last
  // sample below low is below low too; every value from the first sample
  // above high on is above high.
  const auto below = std::lower_bound(samples.begin(), samples.end(), low,
                                      [](float sample, double bound) { return double(sample) < bound; });
  const auto above = std::upper_bound(samples.begin(), samples.end(), high,
                                      [](double bound, float sample) { return bound < double(sample); });
  const uint64_t first = below == samples.begin() ? 0 : uint64_t(below - samples.begin() - 1) * kStride;
  const uint64_t end = above == samples.end() ? count : std::min(count, uint64_t(above - samples.begin()) * kStride);
  if (end <= first) return {first, first};
  return {first, end};
}

}  // namespace graph
