// The values under the cursor: for each visible plot, the point nearest the
// cursor among the pick identifiers of the pixels around it, as the frame
// on screen drew them. Pure logic without GL; the read-back of the pixels
// is draw/hover.h's.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace graph {

// How far from the cursor's pixel a point is found, in pixels, and the side
// of the square of pixels read around it (17 x 17).
inline constexpr int kHoverReach = 8;
inline constexpr int kHoverSide = 2 * kHoverReach + 1;

// A plot's range of pick identifiers, startuid to startuid + count - 1,
// and whether the plot is shown (a hidden plot's identifiers are ignored).
struct IdRange {
  uint64_t startuid = 0;
  uint64_t count = 0;
  bool shown = true;
};

// A point found near the cursor: the plot's index among the ranges and the
// point's index in the plot.
struct NearPoint {
  int64_t plot = -1;
  int64_t offset = -1;
  bool operator==(const NearPoint&) const = default;
};

// For each shown plot that has a point within kHoverReach pixels of the
// cursor (Euclidean distance, pixel centre to pixel centre), its nearest
// point, in plot order. ids holds kHoverSide x kHoverSide identifiers, row
// after row from the bottom row up, the cursor's pixel at column and row
// kHoverReach; 0 means no point. An identifier belongs to the first range
// that holds it (as a pick maps it); one that no range holds, or whose plot
// is hidden, is ignored. Of two pixels of one plot at the same distance the
// one with the lower identifier wins, whatever their place. A list of
// another size finds nothing.
std::vector<NearPoint> NearestPerPlot(std::span<const uint32_t> ids, std::span<const IdRange> plots);

}  // namespace graph
