// How the plot stages draw: the reference path (Chart::Draw, every point of
// every visible plot) or the fastest path known to give the same pixels
// and pick identifiers. The fastest path draws, of a plot whose X never
// decreases, only the index span whose marks can reach the window, when
// the view keeps a point's place across the window a matter of its X alone
// (not turned about the y axis); and the scatter stage's squares, on a
// software driver with a view not turned at all, on the CPU (cpu_marks.h).
#pragma once

#include <optional>

#include "graph/data/ascending_index.h"
#include "graph/draw/chart.h"
#include "graph/draw/cpu_marks.h"
#include "graph/draw/plot.h"
#include "graph/data/series.h"
#include "graph/view/view.h"
#include "korvo/pipeline.h"

namespace graph {

enum class PlotPath {
  Reference,  // every point, as Chart::Draw draws it
  Fastest,    // the same pixels and identifiers by the cheapest way that applies
};

// The span of plot's points whose marks can reach a dimx-pixel-wide window
// under graphxfrm, with lines linewidth pixels wide; none when the whole
// plot has to be drawn (its X is not an ascending series, the transform
// places x on screen by y or z too, or a size channel is not finite). The
// span may hold more points than reach the window, never fewer; for lines
// it holds one point more on either side, so that the segments crossing
// the window's edges are drawn. Positions and factors are taken as the
// driver takes them (a subnormal one as 0). Pure: reads the series' ranges
// and indexes, makes no GL calls.
std::optional<IndexSpan> VisibleSpan(const Plot& plot, const SeriesMap& data, const Transform& graphxfrm, int dimx,
                                     float linewidth);

// Draws the chart's visible plots for the pipeline's current stage as
// Chart::Draw does, by path, into the window's dimx x dimy pixels; squares
// and candles drawn on the CPU use marks' storage. Needs a current GL context.
void DrawChartPlots(const Chart& chart, korvo::Pipeline& pipeline, PlotPath path, int dimx, int dimy,
                    CpuMarks& marks);

}  // namespace graph
