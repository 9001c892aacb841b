// Fitting the view: extents of plots from their series' ranges, and the
// placement of those extents in the window.
#include "graph/view/fit.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace graph {

namespace {

// Channel positions in Plot::Values.
enum Channel : size_t { kX = 0, kY = 1, kZ = 2, kS = 3, kCY = 8, kMinY = 9, kMaxY = 10 };

constexpr float kSmallestHalfSide = 1.0f / 256;
// Squares larger than this still leave room for their centres.
constexpr float kLargestMargin = 0.8f;
// Below this magnitude of the scales' product the view cannot be inverted.
constexpr double kSingular = 1e-20;
// The product aimed at when scalez is raised, clear of kSingular.
constexpr double kInvertible = 1e-18;
// The depth a fitted point may reach: well inside the clip at 1000.
constexpr double kDepthReach = 900;

// The range of the series named by channel k; 0 for a name without series.
FiniteRange RangeOf(const Plot& plot, const SeriesMap& data, size_t k) {
  FiniteRange range;
  if (k >= plot.Values.size()) return range;
  if (auto found = data.find(plot.Values[k]); found != data.end()) return found->second->Range();
  range.Add(0.0f);
  return range;
}

}  // namespace

PlotExtent ExtentOf(const Plot& plot, const SeriesMap& data) {
  PlotExtent extent;
  const bool scatter = plot.Style == "Scatter", line = plot.Style == "Line", candle = plot.Style == "Candle";
  if (plot.NumData == 0 || !(scatter || line || candle)) return extent;
  extent.x.range = RangeOf(plot, data, kX);
  extent.y.range = RangeOf(plot, data, kY);
  extent.z.range = RangeOf(plot, data, kZ);
  const FiniteRange size = RangeOf(plot, data, kS);
  if (scatter) {
    const float half = size.Empty() ? kSmallestHalfSide : std::clamp(size.max, kSmallestHalfSide, kLargestMargin);
    extent.x.margin = extent.y.margin = half;
  }
  if (candle) {
    if (!size.Empty() && !extent.x.range.Empty()) {
      const float body = std::max(std::fabs(size.min), std::fabs(size.max)) / 2;
      extent.x.range = {extent.x.range.min - body, extent.x.range.max + body};
    }
    for (size_t k : {kCY, kMinY, kMaxY}) extent.y.range.Add(RangeOf(plot, data, k));
  }
  return extent;
}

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

ChartView FitChart(const Chart& chart, const ChartView& current) {
  std::vector<PlotExtent> extents;
  for (const Plot& plot : chart.Plots)
    if (!plot.Hide) extents.push_back(ExtentOf(plot, chart.Data));
  if (std::optional<ChartView> fitted = FitExtents(extents)) return *fitted;
  return Usable(current) ? current : NewChartView();
}

ChartView InitialView(const Chart& chart) {
  if (chart.ViewSetup.Fit) return FitChart(chart, NewChartView());
  return RangeView(chart.ViewSetup);
}

}  // namespace graph
