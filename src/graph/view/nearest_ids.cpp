// The values under the cursor: the nearest identifier of each plot in the
// square of pixels around the cursor.
#include "graph/view/nearest_ids.h"

namespace graph {

namespace {

// The first range holding id, or -1.
int64_t OwnerOf(uint32_t id, std::span<const IdRange> plots) {
  for (size_t i = 0; i < plots.size(); ++i)
    if (plots[i].startuid <= id && id - plots[i].startuid < plots[i].count) return int64_t(i);
  return -1;
}

}  // namespace

std::vector<NearPoint> NearestPerPlot(std::span<const uint32_t> ids, std::span<const IdRange> plots) {
  if (ids.size() != size_t(kHoverSide) * kHoverSide) return {};
  struct Best {
    int distance = -1;  // squared, in pixels; -1 while none was found
    uint32_t id = 0;
  };
  std::vector<Best> best(plots.size());
  constexpr int kReachSquared = kHoverReach * kHoverReach;
  for (int row = 0; row < kHoverSide; ++row) {
    for (int column = 0; column < kHoverSide; ++column) {
      const uint32_t id = ids[size_t(row) * kHoverSide + size_t(column)];
      if (id == 0) continue;
      const int dx = column - kHoverReach, dy = row - kHoverReach;
      const int distance = dx * dx + dy * dy;
      if (distance > kReachSquared) continue;
      const int64_t plot = OwnerOf(id, plots);
      if (plot < 0 || !plots[size_t(plot)].shown) continue;
      Best& current = best[size_t(plot)];
      if (current.distance < 0 || distance < current.distance || (distance == current.distance && id < current.id))
        current = {distance, id};
    }
  }
  std::vector<NearPoint> found;
  for (size_t i = 0; i < best.size(); ++i)
    if (best[i].distance >= 0) found.push_back({int64_t(i), int64_t(best[i].id - plots[i].startuid)});
  return found;
}

}  // namespace graph
