// Rasterising line strips on the CPU with the software driver's line rule.
#include "graph/draw/cpu_lines.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace graph {

namespace {

// Window coordinates are snapped to 1/256 pixel, as the driver does.
constexpr int64_t kFixedOne = 256;

// A vertex as the line program leaves it, in window pixels (pixel centres
// at half pixels), or not drawable.
struct Vertex {
  float x = 0, y = 0;
  bool finite = false;  // false: some coordinate was not a finite number
  int depth = 0;        // -1 beyond the near plane, 1 beyond the far one, else 0
  bool inside = false;  // within the window, where the driver does not clip
};

// The program's position of point i: the transform's products and sums
// (0 times a coordinate that is not finite makes every component NaN),
// the division of z by 1000, then the viewport transform as one fused
// multiply-add, as the driver's compiled viewport takes it.
[[gnu::target("fma")]] Vertex Place(const CpuMarks::Channel* channels, const Transform& m, uint64_t i, float halfx,
                                    float halfy) {
  const float x = channels[0].At(i), y = channels[1].At(i), z = channels[2].At(i);
  Vertex v;
  const float cz = (m[10] * z + m[14]) / 1000.0f;
  v.depth = cz < -1.0f ? -1 : cz > 1.0f ? 1 : 0;
  v.x = std::fma(m[0] * x + m[12], halfx, halfx);
  v.y = std::fma(m[5] * y + m[13], halfy, halfy);
  // A window coordinate is not finite when its own chart coordinate is not.
  v.finite = std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(z) && !std::isnan(cz);
  v.inside = v.x >= 0 && v.x <= 2 * halfx && v.y >= 0 && v.y <= 2 * halfy;
  return v;
}

// To the nearest 1/256 pixel, halves away from 0, the sum in single
// precision.
int64_t Snap(float window) {
  const float scaled = window * 256.0f;
  return int64_t(scaled >= 0 ? scaled + 0.5f : scaled - 0.5f);
}

int Sign(float value) { return value < 0 ? -1 : 1; }

[[gnu::target("fma")]] float Fraction(float value) { return value - std::floor(value); }

// Floor and ceiling of a / b for b > 0.
int64_t FloorDiv(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
int64_t CeilDiv(int64_t a, int64_t b) { return -FloorDiv(-a, b); }

uint32_t Unorm8(float value) {
  if (!(value > 0.0f)) return 0;
  return uint32_t(std::lrint(std::min(value, 1.0f) * 255.0f));
}

// Grows each column's run of written rows by the rows of cover.runs, one
// segment's, in that column: upwards from the lowest, downwards from the
// highest, so that a run that meets or overlaps it joins it whole.
void Extend(LineCover& cover) {
  for (const LineCover::Run& run : cover.runs)
    for (int column = run.first; column <= run.last; ++column) {
      int& low = cover.low[size_t(column)];
      int& high = cover.high[size_t(column)];
      if (low > high) low = high = run.row;
      if (run.row == high + 1) high = run.row;
    }
  for (auto run = cover.runs.rbegin(); run != cover.runs.rend(); ++run)
    for (int column = run->first; column <= run->last; ++column) {
      int& low = cover.low[size_t(column)];
      if (run->row == low - 1) low = run->row;
    }
  cover.runs.clear();
}

// The pixels whose centres (multiples of kFixedOne) a convex quadrilateral
// covers: inside every edge, or on an edge that bounds it from the left or
// from below. Written with colour and id in band's rows.
[[gnu::target("fma")]] void FillQuad(const int64_t (&x)[4], const int64_t (&y)[4], uint32_t colour, uint32_t id, const LineBand& band) {
  int64_t area = 0;
  for (int k = 0; k < 4; ++k) area += x[k] * y[(k + 1) % 4] - x[(k + 1) % 4] * y[k];
  if (area == 0) return;
  const int64_t orient = area > 0 ? 1 : -1;
  const int64_t low = std::max<int64_t>(CeilDiv(std::min({y[0], y[1], y[2], y[3]}), kFixedOne), band.y0);
  const int64_t high = std::min<int64_t>(FloorDiv(std::max({y[0], y[1], y[2], y[3]}), kFixedOne), band.y1 - 1);
  if (low > high) return;
  // Edge k inside test: a X + b Y + c > 0, or = 0 where inclusive.
  int64_t a[4], b[4], c[4];
  bool inclusive[4];
  for (int k = 0; k < 4; ++k) {
    const int j = (k + 1) % 4;
    const int64_t ex = x[j] - x[k], ey = y[j] - y[k];
    a[k] = -orient * ey;
    b[k] = orient * ex;
    c[k] = orient * (ey * x[k] - ex * y[k]);
    inclusive[k] = a[k] > 0 || (a[k] == 0 && b[k] > 0);
  }
  for (int64_t row = low; row <= high; ++row) {
    const int64_t rowY = row * kFixedOne;
    int64_t first = 0, last = band.dimx - 1;
    for (int k = 0; k < 4 && first <= last; ++k) {
      const int64_t need = -(b[k] * rowY + c[k]) + (inclusive[k] ? 0 : 1);
      if (a[k] > 0) {
        first = std::max(first, CeilDiv(need, a[k] * kFixedOne));
      } else if (a[k] < 0) {
        last = std::min(last, FloorDiv(-need, -a[k] * kFixedOne));
      } else if (need > 0) {
        last = -1;
      }
    }
    if (first > last) continue;
    const size_t at = size_t(row) * size_t(band.dimx);
    if (band.cover == nullptr) {
      std::fill(band.colours + at + first, band.colours + at + last + 1, colour);
      std::fill(band.ids + at + first, band.ids + at + last + 1, id);
      continue;
    }
    LineCover& cover = *band.cover;
    const int bandRow = int(row) - band.y0;
    uint8_t* written = cover.written.data() + size_t(bandRow) * size_t(band.dimx);
    for (int64_t column = first; column <= last; ++column) {
      if (written[column]) continue;
      written[column] = 1;
      band.colours[at + column] = colour;
      band.ids[at + column] = id;
    }
    cover.runs.push_back({bandRow, int(first), int(last)});
  }
  if (band.cover != nullptr) Extend(*band.cover);
}

// Whether cover holds every pixel the segment from v1 to v2 can reach in
// band: along its major axis its ends move by at most a pixel, across it
// by halfWidth pixels and the move's share; a hundredth of a pixel more
// covers the rounding. Also true when it reaches no row of the band.
[[gnu::target("fma")]] bool Covered(const Vertex& v1, const Vertex& v2, float halfWidth, const LineBand& band) {
  const float dx = std::fabs(v1.x - v2.x), dy = std::fabs(v1.y - v2.y);
  const bool xMajor = dx >= dy;
  const float slope = xMajor ? (dx > 0 ? dy / dx : 0) : dx / dy;
  const float reachX = (xMajor ? 1 : halfWidth + slope) + 0.01f, reachY = (xMajor ? halfWidth + slope : 1) + 0.01f;
  // Pixel centres lie half a pixel above and right of their index.
  const int bottom = std::max(int(std::ceil(std::min(v1.y, v2.y) - reachY - 0.5f)), band.y0);
  const int top = std::min(int(std::floor(std::max(v1.y, v2.y) + reachY - 0.5f)), band.y1 - 1);
  if (bottom > top) return true;
  if (band.cover == nullptr) return false;
  const int left = std::max(int(std::ceil(std::min(v1.x, v2.x) - reachX - 0.5f)), 0);
  const int right = std::min(int(std::floor(std::max(v1.x, v2.x) + reachX - 0.5f)), band.dimx - 1);
  const LineCover& cover = *band.cover;
  for (int column = left; column <= right; ++column)
    if (cover.low[size_t(column)] > bottom - band.y0 || cover.high[size_t(column)] < top - band.y0) return false;
  return true;
}

// The driver's quadrilateral for the segment from v1 to v2, halfWidth (in
// 1/256 pixel) to either side across its major axis, each end moved to
// the edge of its pixel where the diamond-exit rule and the half-open
// coverage of the ends disagree.
[[gnu::target("fma")]] void Segment(Vertex v1, Vertex v2, int64_t halfWidth, uint32_t colour, uint32_t id, const LineBand& band) {
  float dx = v1.x - v2.x, dy = v1.y - v2.y;
  if (dx * dx + dy * dy == 0) return;
  const float x1diff = v1.x - std::floor(v1.x) - 0.5f, y1diff = v1.y - std::floor(v1.y) - 0.5f;
  float x2diff = v2.x - std::floor(v2.x) - 0.5f, y2diff = v2.y - std::floor(v2.y) - 0.5f;
  float xOffset = 0, yOffset = 0, xOffsetEnd = 0, yOffsetEnd = 0;
  int64_t x[4], y[4];
  if (std::fabs(dx) >= std::fabs(dy)) {
    const float dydx = dy / dx;
    if (y2diff == -0.5f && dy < 0) y2diff = 0.5f;
    bool drawStart, drawEnd;
    if (std::fabs(x1diff) + std::fabs(y1diff) < 0.5f) {
      drawStart = true;
    } else if (Sign(x1diff) == Sign(-dx)) {
      drawStart = false;
    } else if (Sign(-y1diff) != Sign(dy)) {
      drawStart = true;
    } else {
      const float yIntersect = Fraction(v1.y) + x1diff * dydx;
      drawStart = yIntersect < 1.0f && yIntersect > 0.0f;
    }
    if (std::fabs(x2diff) + std::fabs(y2diff) < 0.5f) {
      drawEnd = false;
    } else if (Sign(x2diff) != Sign(-dx)) {
      drawEnd = false;
    } else if (Sign(-y2diff) == Sign(dy)) {
      drawEnd = true;
    } else {
      const float yIntersect = Fraction(v2.y) + x2diff * dydx;
      drawEnd = yIntersect < 1.0f && yIntersect > 0.0f;
    }
    const bool willDrawStart = Sign(-x1diff) != Sign(dx);
    const bool willDrawEnd = Sign(x2diff) == Sign(-dx) || x2diff == 0;
    if (dx < 0) {
      std::swap(v1, v2);
      if (willDrawStart != drawStart) {
        xOffsetEnd = -x1diff - 0.5f;
        yOffsetEnd = xOffsetEnd * dydx;
      }
      if (willDrawEnd != drawEnd) {
        xOffset = -x2diff - 0.5f;
        yOffset = xOffset * dydx;
      }
    } else {
      if (willDrawStart != drawStart) {
        xOffset = -x1diff + 0.5f;
        yOffset = xOffset * dydx;
      }
      if (willDrawEnd != drawEnd) {
        xOffsetEnd = -x2diff + 0.5f;
        yOffsetEnd = xOffsetEnd * dydx;
      }
    }
    x[0] = x[3] = Snap(v1.x + xOffset - 0.5f);
    x[1] = x[2] = Snap(v2.x + xOffsetEnd - 0.5f);
    const int64_t ya = Snap(v1.y + yOffset - 0.5f), yb = Snap(v2.y + yOffsetEnd - 0.5f);
    y[0] = ya - halfWidth, y[1] = yb - halfWidth, y[2] = yb + halfWidth, y[3] = ya + halfWidth;
  } else {
    const float dxdy = dx / dy;
    if (x2diff == -0.5f && dx < 0) x2diff = 0.5f;
    bool drawStart, drawEnd;
    if (std::fabs(x1diff) + std::fabs(y1diff) < 0.5f) {
      drawStart = true;
    } else if (Sign(-y1diff) == Sign(dy)) {
      drawStart = false;
    } else if (Sign(x1diff) != Sign(-dx)) {
      drawStart = true;
    } else {
      const float xIntersect = Fraction(v1.x) + y1diff * dxdy;
      drawStart = xIntersect < 1.0f && xIntersect > 0.0f;
    }
    if (std::fabs(x2diff) + std::fabs(y2diff) < 0.5f) {
      drawEnd = false;
    } else if (Sign(-y2diff) != Sign(dy)) {
      drawEnd = false;
    } else if (Sign(x2diff) == Sign(-dx)) {
      drawEnd = true;
    } else {
      const float xIntersect = Fraction(v2.x) + y2diff * dxdy;
      drawEnd = xIntersect < 1.0f && xIntersect >= 0.0f;
    }
    const bool willDrawStart = Sign(y1diff) == Sign(dy);
    const bool willDrawEnd = Sign(-y2diff) == Sign(dy) || y2diff == 0;
    if (dy > 0) {
      std::swap(v1, v2);
      if (willDrawStart != drawStart) {
        yOffsetEnd = -y1diff + 0.5f;
        xOffsetEnd = yOffsetEnd * dxdy;
      }
      if (willDrawEnd != drawEnd) {
        yOffset = -y2diff + 0.5f;
        xOffset = yOffset * dxdy;
      }
    } else {
      if (willDrawStart != drawStart) {
        yOffset = -y1diff - 0.5f;
        xOffset = yOffset * dxdy;
      }
      if (willDrawEnd != drawEnd) {
        yOffsetEnd = -y2diff - 0.5f;
        xOffsetEnd = yOffsetEnd * dxdy;
      }
    }
    y[0] = y[3] = Snap(v1.y + yOffset - 0.5f);
    y[1] = y[2] = Snap(v2.y + yOffsetEnd - 0.5f);
    const int64_t xa = Snap(v1.x + xOffset - 0.5f), xb = Snap(v2.x + xOffsetEnd - 0.5f);
    x[0] = xa - halfWidth, x[1] = xb - halfWidth, x[2] = xb + halfWidth, x[3] = xa + halfWidth;
  }
  FillQuad(x, y, colour, id, band);
}

}  // namespace

void LineCover::Reset(int dimx, int rows) {
  written.assign(size_t(dimx) * size_t(std::max(rows, 0)), 0);
  low.assign(size_t(dimx), 1);
  high.assign(size_t(dimx), 0);
}

bool LinesDrawable(const CpuMarks::Channel* channels, float linewidth) {
  for (size_t k = 4; k < 8; ++k)
    if (channels[k].values != nullptr) return false;
  return linewidth == 1.0f || linewidth == 2.0f;
}

namespace {

// RasteriseLines, built for processors with a fused multiply-add (as the
// driver's viewport transform is), with rounding and floors as single
// instructions.
[[gnu::target("fma")]] LinesDrawn Rasterise(const Plot& plot, const CpuMarks::Channel* channels, const Transform& m,
                                            float linewidth, uint64_t first, uint64_t end, const LineBand& band,
                                            const std::function<bool()>& stop) {
  const float halfx = float(band.dimx) / 2, halfy = float(band.dimy) / 2;
  const float shift[3] = {plot.ColorShift[0] + 1.0f, plot.ColorShift[1] + 1.0f, plot.ColorShift[2] + 1.0f};
  const uint32_t colour = Unorm8(channels[4].At(0) * shift[0]) | Unorm8(channels[5].At(0) * shift[1]) << 8 |
                          Unorm8(channels[6].At(0) * shift[2]) << 16 | Unorm8(channels[7].At(0)) << 24;
  const int64_t halfWidth = Snap(std::max(linewidth, 1.0f) / 2);
  first = std::max<uint64_t>(first, 1);
  if (first >= end) return LinesDrawn::Whole;
  const float reach = float(halfWidth) / 256;
  // Segment i joins points i - 1 and i; drawn forwards, or backwards over
  // a cover. The stop is asked after every kStopCheckPoints segments.
  const bool backwards = band.cover != nullptr;
  uint64_t i = backwards ? end - 1 : first;
  Vertex later = Place(channels, m, backwards ? i : i - 1, halfx, halfy);
  for (uint64_t done = 1; done <= end - first; ++done, backwards ? --i : ++i) {
    if (done % CpuMarks::kStopCheckPoints == 0 && stop && stop()) [[unlikely]]
      return LinesDrawn::Stopped;
    const Vertex next = Place(channels, m, backwards ? i - 1 : i, halfx, halfy);
    const Vertex v1 = backwards ? next : later, v2 = backwards ? later : next;
    later = next;
    if (!v1.finite || !v2.finite) continue;
    if (v1.depth != 0 && v1.depth == v2.depth) continue;
    if (v1.depth != 0 || v2.depth != 0) return LinesDrawn::NotExact;
    if (!v1.inside || !v2.inside) return LinesDrawn::NotExact;
    if (Covered(v1, v2, reach, band)) continue;
    Segment(v1, v2, halfWidth, colour, uint32_t(plot.startuid + i), band);
  }
  return LinesDrawn::Whole;
}

}  // namespace

LinesDrawn RasteriseLines(const Plot& plot, const CpuMarks::Channel* channels, const Transform& m, float linewidth,
                          uint64_t first, uint64_t end, const LineBand& band, const std::function<bool()>& stop) {
  return Rasterise(plot, channels, m, linewidth, first, end, band, stop);
}

}  // namespace graph
