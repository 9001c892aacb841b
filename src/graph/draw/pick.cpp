// Point picking: the nine probes, the plot that owns an id, and the change
// of visibility that isolates it.
#include "graph/draw/pick.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "korvo/escape.h"
#include "korvo/print.h"

namespace graph {

namespace {

struct Probe {
  int64_t dx, dy;  // columns right, rows up
};

constexpr std::array<Probe, 9> kOffsets{{
    {0, 0},
    {1, 0},
    {-1, 0},
    {0, 1},
    {0, -1},
    {1, 1},
    {-1, 1},
    {-1, -1},
    {1, -1},
}};

// Truncates toward zero; a position far outside any window (or not a
// number) becomes one that no probe can reach, instead of an undefined
// conversion.
int64_t TruncatePosition(double position) {
  if (!(std::fabs(position) < 1e12)) return int64_t(1) << 50;
  return int64_t(position);
}

}  // namespace

uint32_t ProbeClickTrace(std::span<const uint32_t> clicktrace, int64_t x0, int64_t y0, int64_t h) {
  return ProbeClickTrace(clicktrace, 0, int64_t(clicktrace.size()), x0, y0, h);
}

uint32_t ProbeClickTrace(std::span<const uint32_t> part, int64_t partstart, int64_t size, int64_t x0, int64_t y0,
                         int64_t h) {
  for (const Probe& probe : kOffsets) {
    int64_t index = (x0 + probe.dx) + (h - y0 + probe.dy) * kClickTraceStride;
    int64_t inpart = index - partstart;
    bool reached = index >= 0 && index < size && inpart >= 0 && inpart < int64_t(part.size());
    uint32_t val = reached ? part[size_t(inpart)] : 0;
    if (val != 0) return val;
  }
  return 0;
}

uint32_t PickedId(const korvo::Fbo& staging, int64_t x0, int64_t y0, int64_t h) {
  const int64_t width = staging.width, size = width > 0 && staging.height > 0 ? width * staging.height : 0;
  // The probes' lowest and highest index: one column and one row either
  // side of the centre.
  int64_t lowest = std::max<int64_t>(0, (x0 - 1) + (h - y0 - 1) * kClickTraceStride);
  int64_t highest = std::min(size - 1, (x0 + 1) + (h - y0 + 1) * kClickTraceStride);
  if (lowest > highest) return 0;
  int64_t firstrow = lowest / width, lastrow = highest / width;
  std::vector<uint32_t> rows = staging.ReadUint32Rows(1, int(firstrow), int(lastrow - firstrow + 1));
  return ProbeClickTrace(rows, firstrow * width, size, x0, y0, h);
}

PlotAndOffset IsolatePickedPlot(Chart& chart, uint32_t id) {
  auto [plotid, offset] = chart.UidToPlotAndOffset(id);
  if (plotid < 0) return {plotid, offset};
  korvo::Println(korvo::EscapeName(chart.Plots[size_t(plotid)].Name), offset);
  for (size_t i = 0; i < chart.Plots.size(); ++i) {
    Plot& plot = chart.Plots[i];
    plot.Hide = int64_t(i) == plotid ? false : !plot.Hide;
  }
  return {plotid, offset};
}

PlotAndOffset Pick(Chart& chart, const korvo::Pipeline& pipeline, double startxmouse, double startymouse, int dimy) {
  auto staging = pipeline.Fbos.find("staging");
  if (staging == pipeline.Fbos.end()) return {-1, -1};
  return IsolatePickedPlot(chart, PickedId(staging->second, TruncatePosition(startxmouse), TruncatePosition(startymouse), dimy));
}

}  // namespace graph
