// Fitting the chart: extents of plots from their series' ranges.
#include "graph/draw/chart_fit.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace graph {

namespace {

// Channel positions in Plot::Values.
enum Channel : size_t { kX = 0, kY = 1, kZ = 2, kS = 3, kCY = 8, kMinY = 9, kMaxY = 10 };

// Serves as the lower bound of a std::clamp in ExtentOf, so it must not exceed kLargestMargin.
constexpr float kSmallestHalfSide = 1.0f / 256;

// The range of the series named by channel k; 0 for a name without series.
FiniteRange RangeOf(const Plot& plot, const SeriesMap& data, size_t k) {
  FiniteRange range;
  // A channel past the end of Values yields an empty range, while one whose name finds no series
  // yields the single value 0.
  if (k >= plot.Values.size()) return range;
  if (const DataSeries* series = DrawnSeries(plot, data, k)) return series->Range();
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
    // The largest S decides: a maximum of 0 or below still gives 1/256, as does an S without
    // values.
    const float half = size.Empty() ? kSmallestHalfSide : std::clamp(size.max, kSmallestHalfSide, kLargestMargin);
    extent.x.margin = extent.y.margin = half;
  }
  if (candle) {
    if (!size.Empty() && !extent.x.range.Empty()) {
      // S may be negative, so the larger magnitude counts: S from -3 to 2 gives 1.5, and X from 10
      // to 20 becomes 8.5 to 21.5.
      const float body = std::max(std::fabs(size.min), std::fabs(size.max)) / 2;
      extent.x.range = {extent.x.range.min - body, extent.x.range.max + body};
    }
    for (size_t k : {kCY, kMinY, kMaxY}) extent.y.range.Add(RangeOf(plot, data, k));
  }
  return extent;
}

ChartView FitChart(const Chart& chart, const ChartView& current) {
  std::vector<PlotExtent> extents;
  for (const Plot& plot : chart.Plots)
    if (!plot.Hide) extents.push_back(ExtentOf(plot, chart.Data));
  // With every plot hidden, FitView receives an empty list.
  return FitView(extents, current);
}

ChartView InitialView(const Chart& chart) {
  // Starts from a new view, so chart.View has no influence on the result.
  if (chart.ViewSetup.Fit) return FitChart(chart, NewChartView());
  return RangeView(chart.ViewSetup);
}

}  // namespace graph
