// The sparse index over ascending columns and its conservative search.
#include "graph/data/ascending_index.h"

#include <algorithm>
#include <cmath>

namespace graph {

AscendingIndex AscendingIndex::Of(std::span<const float> values) {
  AscendingIndex index;
  index.finite = true;
  index.ascending = true;
  index.Extend(values);
  return index;
}

void AscendingIndex::Extend(std::span<const float> values) {
  for (float value : values) {
    // Written so that a NaN fails both tests.
    if (!(std::fabs(value) <= 3.4028235e38f)) finite = false;
    if (!(value >= last)) ascending = false;
    ascending = ascending && finite;
    if (ascending && count % kStride == 0) samples.push_back(value);
    if (ascending) last = value;
    ++count;
  }
  if (!ascending) std::vector<float>().swap(samples);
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
