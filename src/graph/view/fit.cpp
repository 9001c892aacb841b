// Fitting the view: the placement of extents in the window, and the view of
// a range.
#include "graph/view/fit.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace graph {

namespace {

// The widest chart range the window may span along x or y: the axes step
// through it by powers of ten reached in single precision, which end below
// 1e38.
constexpr double kWidestWindow = 0.99999e38;
// How far from 0 the window's edges may lie: one float step inside the
// largest float, so that they stay finite after rounding.
constexpr double kFarthestEdge = double(std::numeric_limits<float>::max()) - 0x1p104;
// Beyond this magnitude a range of 1 around one value is too fine for the
// axes' steps in single precision; such a value gets a range in proportion.
constexpr double kUnitRangeReach = 0x1p20;
constexpr double kProportionalHalfRange = 0x1p-10;

// The nearest placement single precision holds: a scale no larger than the
// largest float and none so small that the window spans more than
// kWidestWindow, and the window's centre moved as little as keeps both
// edges within kFarthestEdge. A placement that holds comes back unchanged.
AxisPlacement Holdable(AxisPlacement placement) {
  const double scale =
      std::clamp(placement.scale, 2 / kWidestWindow, double(std::numeric_limits<float>::max()));
  const double reach = kFarthestEdge - 1 / scale;
  const double centre = -placement.translate;
  if (scale == placement.scale && centre >= -reach && centre <= reach) return placement;
  return AxisPlacement{scale, 0.0 - std::clamp(centre, -reach, reach)};
}

// Scale and translation that map min..max onto -1..1, in double so that
// the rounding to single precision happens once, and held (Holdable). The
// translation is formed as 0 - centre so that a centred range gives +0, as
// NewChartView does.
void Place(float min, float max, float& scale, float& translate) {
  const AxisPlacement placed =
      Holdable({2.0 / (double(max) - double(min)), 0.0 - (double(min) + double(max)) / 2});
  scale = float(placed.scale);
  translate = float(placed.translate);
}

// Below this magnitude of the scales' product the view cannot be inverted.
constexpr double kSingular = 1e-20;
// The product aimed at when scalez is raised, clear of kSingular.
constexpr double kInvertible = 1e-18;
// The depth a fitted point may reach: well inside the clip at 1000.
constexpr double kDepthReach = 900;

}  // namespace

std::optional<AxisPlacement> PlaceAxis(const std::vector<AxisSpan>& spans, double fill) {
  struct Span {
    double low, high, reach;  // reach: clip units left for the data on each side
  };
  std::vector<Span> used;
  double low = std::numeric_limits<double>::infinity(), high = -low;
  for (const AxisSpan& span : spans) {
    if (span.range.Empty()) continue;
    used.push_back({span.range.min, span.range.max, fill - std::min(span.margin, kLargestMargin)});
    low = std::min(low, used.back().low);
    high = std::max(high, used.back().high);
  }
  if (used.empty()) return std::nullopt;
  if (!(high > low)) {
    const double half = std::fabs(low) < kUnitRangeReach ? 0.5 : std::fabs(low) * kProportionalHalfRange;
    for (Span& span : used) {
      span.low -= half;
      span.high += half;
    }
  }
  // Span i's low end must land at or right of -reach_i, span j's high end
  // at or left of reach_j: every pair bounds the scale.
  double scale = std::numeric_limits<double>::infinity();
  for (const Span& i : used)
    for (const Span& j : used)
      if (j.high > i.low) scale = std::min(scale, (i.reach + j.reach) / (j.high - i.low));
  // The chart origin's clip position, centred in the room the ends leave.
  double lowest = -std::numeric_limits<double>::infinity(), highest = -lowest;
  for (const Span& span : used) {
    lowest = std::max(lowest, -span.reach - scale * span.low);
    highest = std::min(highest, span.reach - scale * span.high);
  }
  const double origin = (lowest + highest) / 2;
  return AxisPlacement{scale, origin / scale};
}

std::optional<ChartView> FitExtents(const std::vector<PlotExtent>& extents) {
  std::vector<AxisSpan> xs, ys, zs;
  for (const PlotExtent& extent : extents) {
    // A plot counts only where both its x and y are known.
    if (extent.x.range.Empty() || extent.y.range.Empty()) continue;
    xs.push_back(extent.x);
    ys.push_back(extent.y);
    zs.push_back(extent.z);
  }
  std::optional<AxisPlacement> x = PlaceAxis(xs, kFitFill), y = PlaceAxis(ys, kFitFill);
  if (!x || !y) return std::nullopt;
  x = Holdable(*x);
  y = Holdable(*y);
  AxisPlacement z = PlaceAxis(zs, kFitFill).value_or(AxisPlacement{});
  z.scale = std::min(z.scale, double(std::numeric_limits<float>::max()));

  ChartView view = NewChartView();
  view.translatex = float(x->translate);
  view.translatey = float(y->translate);
  view.translatez = float(z.translate);
  view.scalex = float(x->scale);
  view.scaley = float(y->scale);
  view.scalez = float(z.scale);

  const double planar = std::fabs(double(view.scalex * view.scaley));
  if (std::fabs(double(view.scalex * view.scaley * view.scalez)) < kInvertible && planar > 0) {
    FiniteRange depth;
    for (const AxisSpan& span : zs) depth.Add(span.range);
    double reach = 0;
    if (!depth.Empty())
      reach = std::max(std::fabs(double(depth.min) + double(view.translatez)),
                       std::fabs(double(depth.max) + double(view.translatez)));
    const double allowed = reach > 0 ? kDepthReach / reach : double(std::numeric_limits<float>::max());
    view.scalez = float(std::min(kInvertible / planar, allowed));
  }
  return view;
}

bool Usable(const ChartView& view) {
  for (float field : {view.translatex, view.translatey, view.translatez, view.roty, view.rotupdown, view.scalex,
                      view.scaley, view.scalez})
    if (!std::isfinite(field)) return false;
  return std::fabs(double(view.scalex * view.scaley * view.scalez)) >= kSingular;
}

ChartView FitView(const std::vector<PlotExtent>& extents, const ChartView& current) {
  if (std::optional<ChartView> fitted = FitExtents(extents)) return *fitted;
  return Usable(current) ? current : NewChartView();
}

ChartView RangeView(const ViewConfig& config) {
  ChartView view = NewChartView();
  Place(config.XMin, config.XMax, view.scalex, view.translatex);
  Place(config.YMin, config.YMax, view.scaley, view.translatey);
  return view;
}

}  // namespace graph
