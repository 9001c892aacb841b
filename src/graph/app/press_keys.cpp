// Once-per-press keys: counting the presses and applying F and V.
#include "graph/app/press_keys.h"

#include "graph/draw/chart_fit.h"

namespace graph {

void CountKeyEvent(KeyPresses& presses, int key, int action) {
  if (action != kActionPress) return;
  if (key == kKeyF) ++presses.fit;
  if (key == kKeyV) ++presses.readout;
  if (key == kKeyP) ++presses.save;
  if (key == kKeyR) ++presses.reload;
  if (key == kKeyL) ++presses.legend;
}

bool ApplyPressKeys(const KeyPresses& presses, const Chart& chart, ChartView& view, Readout& readout) {
  // Fitting twice gives the same view as fitting once.
  if (presses.fit > 0) view = FitChart(chart, view);
  for (int i = 0; i < presses.readout; ++i) ToggleReadout(readout);
  return presses.fit > 0 || presses.readout > 0;
}

bool ApplyLegendKey(const KeyPresses& presses, Legend& legend) {
  for (int i = 0; i < presses.legend; ++i) ToggleLegend(legend);
  return presses.legend > 0;
}

}  // namespace graph
