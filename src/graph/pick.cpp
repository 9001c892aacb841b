// Point picking: the nine probes, the plot that owns an id, and the change
// of visibility that isolates it.
#include "graph/pick.h"

#include <array>
#include <cmath>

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
  const int64_t size = int64_t(clicktrace.size());
  for (const Probe& probe : kOffsets) {
    int64_t index = (x0 + probe.dx) + (h - y0 + probe.dy) * kClickTraceStride;
    uint32_t val = index >= 0 && index < size ? clicktrace[size_t(index)] : 0;
    if (val != 0) return val;
  }
  return 0;
}

void IsolatePickedPlot(Chart& chart, uint32_t id) {
  auto [plotid, offset] = chart.UidToPlotAndOffset(id);
  if (plotid < 0) return;
  korvo::Println(chart.Plots[size_t(plotid)].Name, offset);
  for (size_t i = 0; i < chart.Plots.size(); ++i) {
    Plot& plot = chart.Plots[i];
    plot.Hide = int64_t(i) == plotid ? false : !plot.Hide;
  }
}

void Pick(Chart& chart, const korvo::Pipeline& pipeline, double startxmouse, double startymouse, int dimy) {
  auto staging = pipeline.Fbos.find("staging");
  if (staging == pipeline.Fbos.end()) return;
  std::vector<uint32_t> clicktrace = staging->second.ReadUint32(1);
  uint32_t val = ProbeClickTrace(clicktrace, TruncatePosition(startxmouse), TruncatePosition(startymouse), dimy);
  IsolatePickedPlot(chart, val);
}

}  // namespace graph
