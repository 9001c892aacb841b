// Log axes: counting Shift+X and Shift+Y, the start, and the toggles.
#include "graph/app/log_keys.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "graph/draw/chart_fit.h"
#include "graph/draw/log_series.h"
#include "graph/view/fit.h"

namespace graph {

namespace {

// One axis's placement in a view.
struct Placement {
  float* scale;
  float* translate;
};

Placement AxisOf(ChartView& view, bool x) {
  return x ? Placement{&view.scalex, &view.translatex} : Placement{&view.scaley, &view.translatey};
}

// StartLogAxes tests the range's minimum first, since log10 of 0 is minus infinity. A bound of
// 1000 becomes 3.
float Log10Bound(float value) { return float(std::log10(double(value))); }

// Picks the axis's new placement: the remembered one if the axis stands exactly where the last
// toggle set it, otherwise a fresh fit. The floats are compared exactly, so even a tiny move in
// between leads to the fit.
void Toggle(Scene& scene, ChartView& view, bool x, AxisToggle& memory) {
  bool& on = x ? scene.logAxes.x : scene.logAxes.y;
  on = !on;
  // FitChart is given the chart but not logAxes, so the new mode has to reach the chart before the
  // fit below.
  SyncLogAxes(scene.chart, scene.logAxes);
  Placement now = AxisOf(view, x);
  float scale, translate;
  if (memory.known && *now.scale == memory.setscale && *now.translate == memory.settranslate) {
    scale = memory.scale;
    translate = memory.translate;
  } else {
    ChartView fitted = FitChart(scene.chart, view);
    const Placement placed = AxisOf(fitted, x);
    scale = *placed.scale;
    translate = *placed.translate;
  }
  // Stored before the view is overwritten: what stands now is what the next toggle restores, and
  // the new values are what it compares with.
  memory = {true, *now.scale, *now.translate, scale, translate};
  *now.scale = scale;
  *now.translate = translate;
}

}  // namespace

void CountLogKeyEvent(KeyPresses& presses, int key, int action, int mods) {
  if (action != kActionPress || (mods & kModShift) == 0) return;
  if (key == kKeyX) ++presses.logx;
  if (key == kKeyY) ++presses.logy;
}

ChartView StartLogAxes(Scene& scene, const ChartView& view, LogToggles& toggles) {
  const ViewConfig& setup = scene.chart.ViewSetup;
  if (!setup.LogX && !setup.LogY) return view;
  scene.logAxes = {setup.LogX, setup.LogY};
  SyncLogAxes(scene.chart, scene.logAxes);
  ChartView start = view;
  if (setup.Fit) {
    start = FitChart(scene.chart, NewChartView());
  } else {
    const ChartView fitted = FitChart(scene.chart, view);
    ViewConfig range = setup;
    // Only a logarithmic axis is converted: XMin 1 and XMax 1000 become 0 and 3. The other axis's
    // part of ranged is not read.
    if (setup.LogX && setup.XMin > 0) range.XMin = Log10Bound(setup.XMin), range.XMax = Log10Bound(setup.XMax);
    if (setup.LogY && setup.YMin > 0) range.YMin = Log10Bound(setup.YMin), range.YMax = Log10Bound(setup.YMax);
    const ChartView ranged = RangeView(range);
    if (setup.LogX) {
      start.scalex = setup.XMin > 0 ? ranged.scalex : fitted.scalex;
      start.translatex = setup.XMin > 0 ? ranged.translatex : fitted.translatex;
    }
    if (setup.LogY) {
      start.scaley = setup.YMin > 0 ? ranged.scaley : fitted.scaley;
      start.translatey = setup.YMin > 0 ? ranged.translatey : fitted.translatey;
    }
  }
  // Filled as if a toggle had just led from view's placement to start's, so the first key press
  // restores the linear one if the axis hasn't moved.
  if (setup.LogX) toggles.x = {true, view.scalex, view.translatex, start.scalex, start.translatex};
  if (setup.LogY) toggles.y = {true, view.scaley, view.translatey, start.scaley, start.translatey};
  return start;
}

bool ApplyLogKeys(const KeyPresses& presses, Scene& scene, ChartView& view, LogToggles& toggles) {
  for (int i = 0; i < presses.logx; ++i) Toggle(scene, view, true, toggles.x);
  for (int i = 0; i < presses.logy; ++i) Toggle(scene, view, false, toggles.y);
  const bool toggled = presses.logx > 0 || presses.logy > 0;
  if (toggled && scene.readout.mark) {
    const ReadoutMark& mark = *scene.readout.mark;
    // The plot index is bounded before Plots is indexed with it. A mark that fails the test is
    // left as it was.
    const bool stands = mark.plot >= 0 && size_t(mark.plot) < scene.chart.Plots.size() && mark.offset >= 0 &&
                        uint64_t(mark.offset) < scene.chart.Plots[size_t(mark.plot)].NumData;
    if (stands) scene.readout.mark = MarkOf(scene.chart, mark.plot, mark.offset);
  }
  return toggled;
}

}  // namespace graph
