// Keys that act once per press, not in every frame while held: F fits the
// view to the data, V turns the value readout on and off, P saves the
// picture, R reloads the chart (reload.h). Presses are counted as the window reports them (a key
// callback), so a tap whose press and release arrive in one event poll
// counts once, and two taps count twice. Makes no GL calls.
#pragma once

#include "graph/draw/chart.h"
#include "graph/draw/legend.h"
#include "graph/draw/readout.h"
#include "graph/view/view.h"

namespace graph {

// GLFW's codes of the keys.
inline constexpr int kKeyF = 70;
inline constexpr int kKeyV = 86;
inline constexpr int kKeyP = 80;
inline constexpr int kKeyR = 82;
inline constexpr int kKeyL = 76;
// GLFW's action code of a press (releases and repeats do not count).
inline constexpr int kActionPress = 1;

// Presses counted since the frame loop last took them.
struct KeyPresses {
  int fit = 0;      // F
  int readout = 0;  // V
  int save = 0;     // P
  int reload = 0;   // R
  int legend = 0;   // L
  int logx = 0;     // Shift+X (log_keys.h)
  int logy = 0;     // Shift+Y
};

// Counts one key event as GLFW reports it: a press of F, V, P or R adds one.
void CountKeyEvent(KeyPresses& presses, int key, int action);

// Applies F and V: any F press rebuilds view with FitChart; each V press
// toggles the readout. Returns true when the picture changed, so that a
// frame must be drawn. P is for the caller, after drawing (snapshot.h), R
// for the live chart (live.h).
bool ApplyPressKeys(const KeyPresses& presses, const Chart& chart, ChartView& view, Readout& readout);

// Applies L: each press shows or hides the legend. Returns true when there
// was one, so that a frame must be drawn.
bool ApplyLegendKey(const KeyPresses& presses, Legend& legend);

}  // namespace graph
