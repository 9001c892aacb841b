// Fitting the chart: each plot's extent from the ranges of the series its
// channels read, the fit key's view over the plots shown, and the view the
// run starts with. Makes no GL calls (the chart records it reads carry GL
// names, which it does not touch).
#pragma once

#include "graph/data/series.h"
#include "graph/draw/chart.h"
#include "graph/draw/plot.h"
#include "graph/view/fit.h"
#include "graph/view/view.h"

namespace graph {

// The extent of a plot from the ranges of the series its channels draw
// (DrawnSeries: on a log axis the copy's log10 values):
// X and Y (candles: X widened by half the largest body width |S|, and Y
// over Y, CY, MinY and MaxY), Z; scatter squares add their largest half
// side S, at least 1/256, at most 0.8, as a margin. A channel naming no
// series reads 0. Nothing (all spans empty) for a plot without points or
// of a style that is never drawn. Uses the plot's Values, Style, NumData.
PlotExtent ExtentOf(const Plot& plot, const SeriesMap& data);

// The view for the fit key: FitView over the extents of the plots not
// hidden.
ChartView FitChart(const Chart& chart, const ChartView& current);

// The view the run starts with, by the chart's ViewSetup: fitted
// (FitChart from NewChartView) when Fit is true, else RangeView.
ChartView InitialView(const Chart& chart);

}  // namespace graph
