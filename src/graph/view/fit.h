// Fitting the view to the data: the view that shows the visible plots'
// points filling the window with a margin of 5 % on each side, turns
// undone. Each plot contributes the finite range of the series its channels
// read, gathered when the series were loaded, so a fit reads no values and
// costs the same at ten points as at ten million. Makes no GL calls (the
// chart records it reads carry GL names, which it does not touch).
#pragma once

#include <optional>
#include <vector>

#include "graph/draw/chart.h"
#include "graph/draw/plot.h"
#include "graph/data/series.h"
#include "graph/view/view.h"

namespace graph {

// Where a fitted view puts the data's edges: clip coordinates -0.9 and 0.9.
inline constexpr double kFitFill = 0.9;

// What one plot needs along one axis: the finite range of its coordinates
// (chart units) and how far its marks reach beyond them on screen (clip
// units: the half side of scatter squares, which keep their screen size).
struct AxisSpan {
  FiniteRange range;
  float margin = 0;
};

// One plot's spans along x, y and z.
struct PlotExtent {
  AxisSpan x, y, z;
};

// The extent of a plot from the ranges of the series its channels name:
// X and Y (candles: X widened by half the largest body width |S|, and Y
// over Y, CY, MinY and MaxY), Z; scatter squares add their largest half
// side S, at least 1/256, at most 0.8, as a margin. A channel naming no
// series reads 0. Nothing (all spans empty) for a plot without points or
// of a style that is never drawn. Uses the plot's Values, Style, NumData.
PlotExtent ExtentOf(const Plot& plot, const SeriesMap& data);

// Scale and translation along one axis: clip = scale * (chart + translate).
struct AxisPlacement {
  double scale = 1;
  double translate = 0;
};

// The largest scale, and its translation, that puts every span within
// -fill..fill in clip units, each span's margin inside that. All spans at
// one value are widened to a range of 1 around it. Nothing when no span
// holds a finite value.
std::optional<AxisPlacement> PlaceAxis(const std::vector<AxisSpan>& spans, double fill);

// The fitted view of the extents: x and y placed within -0.9..0.9, z as
// well (so no point comes near the depth clip at +-1000), angles 0. When
// the three scales' product is below 1e-18 (data of huge ranges), scalez
// is raised as far as the depth clip allows, so that the view stays
// invertible. Nothing when no extent holds a finite x and y.
std::optional<ChartView> FitExtents(const std::vector<PlotExtent>& extents);

// True when every field is finite and the scales' product is at least
// 1e-20 in magnitude: a view that maps the window back to chart
// coordinates.
bool Usable(const ChartView& view);

// The view for the fit key: every field rebuilt from the extents of the
// plots not hidden. Without finite data, current is kept when Usable, and
// the initial view (NewChartView) replaces it otherwise, so a fit always
// ends in a usable view.
ChartView FitChart(const Chart& chart, const ChartView& current);

// The view the run starts with, by the chart's ViewSetup: fitted
// (FitChart from NewChartView) when Fit is true, else RangeView.
ChartView InitialView(const Chart& chart);

}  // namespace graph
