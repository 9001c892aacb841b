// The scatter stage's smallest squares and the candle stage's candles
// rasterised on the CPU: on a software GL driver one instanced square or
// candle costs the driver far more than covering its few pixels here, so
// the stage's marks are written into memory with the driver's own coverage
// rule and uploaded into staging's window part in place of the draw calls.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "graph/draw/chart.h"
#include "graph/draw/line_cover.h"
#include "graph/draw/plot.h"
#include "korvo/gl.h"
#include "korvo/pipeline.h"

namespace graph {

// Storage reused from frame to frame: the window part's colours (RGBA8)
// and pick identifiers, row after row from the bottom.
struct CpuMarks {
  // What colours and ids hold of staging: its width x height window part
  // as pipeline stage `stage` left it (-1: nothing known); when cleared,
  // that part is cleared and the vectors were not written.
  struct Held {
    int stage = -1;
    int width = 0, height = 0;
    bool cleared = false;
  };

  // One channel's values for a frame: a mapped buffer or a constant.
  struct Channel {
    const float* values = nullptr;  // one per point; null for a constant
    float constant = 0;
    float At(uint64_t i) const { return values ? values[i] : constant; }
  };

  std::vector<uint32_t> colours;
  std::vector<uint32_t> ids;
  std::optional<bool> softwareDriver;  // asked of the driver on first use
  // The frame's plots, their eight channels each, and the buffers mapped
  // (each once: plots share series); kept so that frames allocate nothing.
  std::vector<const Plot*> plots;
  std::vector<Channel> channels;
  std::vector<std::pair<GLuint, const float*>> mapped;
  Held held;
  // Asked on the calling thread after every kStopCheckPoints points of a
  // pass (candles: of a band's pass, DrawInBands), when set: true ends the
  // pass there, the frame being abandoned (the viewer quits), and nothing
  // is uploaded. A pass over at most that many points never asks.
  std::function<bool()> stop;
  static constexpr uint64_t kStopCheckPoints = 1 << 20;
  // Bands of rows drawn each by a thread of its own, the same pixels for
  // any count; 0: one per core (BandCount). Set by tests and benchmarks.
  unsigned bands = 0;
  // A square's pixels [x0, x1) x [y0, y1), colour and pick identifier, made
  // by one thread and written by each band's thread its rows meet.
  struct Square {
    uint16_t x0, x1, y0, y1;
    uint32_t colour, id;
  };
  // The squares of a round of points, one list per part of the points and
  // band, and the band of each window row; kept from frame to frame.
  std::vector<std::vector<Square>> squares;
  std::vector<uint16_t> bandOfRow;
  // What the line stage's pass backwards has written, one per band
  // (cpu_lines.h).
  std::vector<LineCover> lineCovers;
};

// Draws every visible "Scatter" plot of the current stage into staging's
// dimx x dimy window part and returns true, when the stage clears first
// (nothing drawn before it to keep) and every such plot can be drawn with
// the same pixels as its draw call gives: a view that is not turned, finite
// sizes whose squares are at most 64 pixels across, a software driver.
// Otherwise draws nothing and returns false. A pass ended by storage.stop
// uploads nothing and returns true. Values are taken as the driver takes
// them (driver_floats.h). Needs a current GL context.
bool DrawSquaresOnCpu(CpuMarks& storage, const Chart& chart, korvo::Pipeline& pipeline, int dimx, int dimy);

// Draws every visible "Candle" plot of the current stage over what the
// stages before left in staging's dimx x dimy window part and returns true,
// when every such plot can be drawn with the same pixels as its draw call
// gives: a view that is not turned, candles whose corners lie within half
// a window beyond its edges (or wholly beside the window, or not finite:
// not drawn), a software driver. What the stages before left is storage's
// copy when it holds the stage before (NoteDriverStage), otherwise read
// back. Otherwise leaves staging as it was and returns false. A pass ended
// by storage.stop uploads nothing and returns true. Values are taken as
// the driver takes them (driver_floats.h). Needs a current GL context.
bool DrawCandlesOnCpu(CpuMarks& storage, const Chart& chart, korvo::Pipeline& pipeline, int dimx, int dimy);

// Draws every visible "Line" plot of the current stage over what the
// stages before left in staging's dimx x dimy window part, as
// DrawCandlesOnCpu does, and returns true, when every such plot can be
// drawn with the same pixels as its draw call gives (cpu_lines.h: constant
// colours, a line width of 1 or 2, every drawn segment within the window
// and the depth range). A pass ended by storage.stop uploads nothing and
// returns true. Otherwise leaves staging as it was and returns false.
// Needs a current GL context.
bool DrawLinesOnCpu(CpuMarks& storage, const Chart& chart, korvo::Pipeline& pipeline, int dimx, int dimy);

// Keeps storage's record of staging's window part after the current stage
// drew through the driver: still known when the stage drew nothing (a
// clearing stage leaves it cleared), unknown when it drew (drew) or when
// the record was not of the stage before.
void NoteDriverStage(CpuMarks& storage, const korvo::Pipeline& pipeline, bool drew, int dimx, int dimy);

}  // namespace graph
