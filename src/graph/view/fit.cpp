// Fitting the view: the placement of extents in the window, and the view of
// a range.
#include "graph/view/fit.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace graph {

namespace {

// Scale and translation that map min..max onto -1..1, in double so that
// the rounding to single precision happens once. The translation is formed
// as 0 - centre so that a centred range gives +0, as NewChartView does.
void Place(float min, float max, float& scale, float& translate) {
  scale = float(2.0 / (double(max) - double(min)));
  translate = float(0.0 - (double(min) + double(max)) / 2);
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
    for (Span& span : used) {
      span.low -= 0.5;
      span.high += 0.5;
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
  const std::optional<AxisPlacement> x = PlaceAxis(xs, kFitFill), y = PlaceAxis(ys, kFitFill);
  if (!x || !y) return std::nullopt;
  const AxisPlacement z = PlaceAxis(zs, kFitFill).value_or(AxisPlacement{});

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
