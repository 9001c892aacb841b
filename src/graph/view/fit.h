// Fitting the view to extents: the view that shows them filling the window
// with a margin of 5 % on each side, turns undone; and the view of a given
// range. Extents come from the finite ranges of series, gathered when they
// were loaded (chart_fit.h), so a fit reads no values and costs the same at
// ten points as at ten million. Pure logic, no GL.
#pragma once

#include <optional>
#include <vector>

#include "graph/data/series.h"
#include "graph/data/view_config.h"
#include "graph/view/view.h"

namespace graph {

// Where a fitted view puts the data's edges: clip coordinates -0.9 and 0.9.
inline constexpr double kFitFill = 0.9;
// The largest margin a span takes: squares larger than this still leave
// room for their centres.
inline constexpr float kLargestMargin = 0.8f;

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

// The view for the fit key over the extents of the plots shown: fitted
// (FitExtents); without finite data, current when Usable, else the initial
// view (NewChartView), so a fit always ends in a usable view.
ChartView FitView(const std::vector<PlotExtent>& extents, const ChartView& current);

// The view that shows XMin..XMax and YMin..YMax across the window, angles
// 0, z as on a fresh view. The default range gives NewChartView exactly.
// A range so small or so large that a scale leaves single precision gives
// a view that is not Usable (fit.h).
ChartView RangeView(const ViewConfig& config);

}  // namespace graph
