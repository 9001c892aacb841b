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
// one value are widened to a range of 1 around it, or for a value of 2^20
// or more in magnitude (where single-precision axes cannot step through a
// range of 1) to 2^-9 of its magnitude. Nothing when no span holds a
// finite value.
std::optional<AxisPlacement> PlaceAxis(const std::vector<AxisSpan>& spans, double fill);

// The fitted view of the extents: x and y placed within -0.9..0.9, z as
// well (so no point comes near the depth clip at +-1000), angles 0. When
// the three scales' product is below 1e-18 (data of huge ranges), scalez
// is raised as far as the depth clip allows, so that the view stays
// invertible. Where single precision cannot hold that view, the nearest
// one it can: along x and y the window spans at most just under 1e38 and
// its edges stay within the largest float, centred as near the data's
// placement as that allows (data wider than that shows its middle); a
// scale is at most the largest float (data narrower than about 6e-39
// around a value shows that much around it). Nothing when no extent
// holds a finite x and y.
std::optional<ChartView> FitExtents(const std::vector<PlotExtent>& extents);

// True when every field is finite and the scales' product is at least
// 1e-20 in magnitude: a view whose matrix inverse (Screen2Chart) maps the
// window back to chart coordinates. Fitted views of data wider than about
// 1e22 on both axes are not Usable, though Clip2Chart maps them.
bool Usable(const ChartView& view);

// The view for the fit key over the extents of the plots shown: fitted
// (FitExtents); without finite data, current when Usable, else the initial
// view (NewChartView), so a fit always ends in a usable view.
ChartView FitView(const std::vector<PlotExtent>& extents, const ChartView& current);

// The view that shows XMin..XMax and YMin..YMax across the window, angles
// 0, z as on a fresh view. The default range gives NewChartView exactly.
// A range that single precision cannot hold gives the nearest view it can,
// as FitExtents does: one narrower than about 6e-39 shows that much
// around its centre, one wider than just under 1e38 shows its middle.
ChartView RangeView(const ViewConfig& config);

}  // namespace graph
