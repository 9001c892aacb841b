// The line stage's line strips rasterised on the CPU with the software
// driver's own line rule, for views neither turned nor tilted: a segment
// becomes the driver's parallelogram (its width across the major axis, its
// ends moved by the diamond-exit rule) in 1/256-pixel fixed point, and the
// pixels whose centres it covers take the identifier of the segment's
// second (provoking) vertex and the plot's one colour (the driver blends
// the two vertices' colours along the segment, so only constant colours are
// drawn here). One call draws one plot into one band of window rows, so
// that bands can be drawn side by side.
#pragma once

#include <cstdint>
#include <functional>

#include "graph/draw/cpu_marks.h"
#include "graph/draw/line_cover.h"
#include "graph/draw/plot.h"
#include "graph/view/view.h"

namespace graph {

// The window part to draw into: dimx x dimy pixels of colours (RGBA8) and
// pick identifiers, row after row from the bottom, of which only rows
// [y0, y1) are written. With cover, segments are drawn backwards and only
// into pixels cover does not hold; the plots are then to be drawn last
// first, over one cover Reset for the band.
struct LineBand {
  uint32_t* colours = nullptr;
  uint32_t* ids = nullptr;
  int dimx = 0, dimy = 0;
  int y0 = 0, y1 = 0;
  LineCover* cover = nullptr;
};

// What drawing a plot's line strip came to.
enum class LinesDrawn {
  Whole,     // every segment drawn as the driver draws it
  Stopped,   // stop asked for the end of the pass; some segments drawn
  NotExact,  // a segment the driver clips, drawn here differently; some drawn
};

// Whether a plot's line strip can be drawn here with the driver's pixels
// at all: its colour channels (R, G, B, A, channels[4..7]) constant, so
// that the driver's interpolation along a segment gives the vertex's own
// colour, and a line width of 1 or 2 pixels. Pure.
bool LinesDrawable(const CpuMarks::Channel* channels, float linewidth);

// Draws segments first.. end - 1 of plot's line strip (segment i joins
// points i - 1 and i) under graphxfrm m, which must be flat (each window
// coordinate from its own chart coordinate, w 1), with channels X, Y, Z,
// S, R, G, B, A, linewidth pixels wide, into band's rows, later segments
// covering earlier ones. stop, when set, is asked every
// CpuMarks::kStopCheckPoints segments. Pure but for band's arrays and
// cover. Needs a processor with fused multiply-add.
LinesDrawn RasteriseLines(const Plot& plot, const CpuMarks::Channel* channels, const Transform& m, float linewidth,
                          uint64_t first, uint64_t end, const LineBand& band, const std::function<bool()>& stop);

}  // namespace graph
