// One frame of the viewer: the five stages of the render pipeline, from the
// chart's plots to the window. Shared by the entry's frame loop and the
// frame benchmark.
#pragma once

#include <vector>

#include "graph/draw/box_outline.h"
#include "graph/draw/chart.h"
#include "graph/draw/hover.h"
#include "graph/draw/legend.h"
#include "graph/draw/log_series.h"
#include "graph/draw/plot_paths.h"
#include "graph/draw/readout.h"
#include "graph/view/view.h"
#include "korvo/pipeline.h"
#include "korvo/result.h"
#include "korvo/vbo.h"

namespace graph {

// What the frames draw, kept for the whole run.
struct Scene {
  korvo::Pipeline pipeline;     // the built-in pipeline "graph"
  Chart chart;
  korvo::Vao axesvao;           // the axis lines, refilled every frame
  std::vector<float> axesdata;  // the axis vertices, storage reused
  bool axesCutShort = false;    // the last frame's axes tripped their length guard
  Readout readout;              // the value readout, drawn over the axes
  // How stages 0-2 draw the plots; the reference path is there for tests
  // and benchmarks to compare against.
  PlotPath plotPath = PlotPath::Fastest;
  CpuMarks cpuMarks;  // storage of the squares and candles drawn on the CPU
  Hover hover;        // the values under the cursor, drawn below the readout
  Legend legend;      // the plots' names and colours, drawn over the readout
  BoxOutline boxoutline;  // the box zoom's rectangle while it is dragged, drawn over the axes
  LogAxes logAxes;    // which axes are logarithmic (log_series.h)
};

// A scene ready for frames of an empty chart: the axes' vertex array, 2D
// texturing on, and the built-in pipeline "graph" loaded; fails with the
// pipeline's error. Needs a current GL context.
korvo::Result<Scene> NewScene();

// Keeps memory the process frees for its next allocations instead of giving
// it back to the system: every block comes from the heap, and the heap's
// free top is not trimmed below 1 GiB. The software GL driver frees and
// allocates large buffers in every frame, and each page newly taken from
// the system costs a page fault on first touch (about 10 us on a virtual
// machine), which otherwise dominates small frames. The heap's first
// 768 MiB are marked for huge pages, one fault per 2 MiB instead of one per
// 4 KiB: the driver zero-fills staging's two 64 MiB attachments as it makes
// them (about 400 ms of faults in small pages), and the first frame of a
// large chart bins its points in hundreds of MiB. Untouched, they take no
// memory. Under an address-space limit the 768 MiB are not marked: they
// would count against the limit in full; for the same reason every thread
// allocates from the main heap there, without an arena of its own. Call
// once at start-up, before anything is allocated in quantity.
void KeepFreedMemory();

// Draws one frame through the pipeline's stages into the window's back
// buffer: scatter plots (stage 0, which clears staging), line plots,
// candles, the axes, then the copy of staging's colour to the window. view
// is copied into the chart first and its plots pointed at the series of
// scene.logAxes (SyncLogAxes); dimx and dimy are the framebuffer size.
// Prints "x axis generation went wrong" when the axes are cut short and
// were not in the frame before, so a degenerate view says so once, not in
// every frame. The caller swaps buffers. Needs a current GL context.
void DrawFrame(Scene& scene, const ChartView& view, int dimx, int dimy);

}  // namespace graph
