// Log axes as the user switches them: View.LogX and View.LogY start an
// axis logarithmic, Shift+X and Shift+Y toggle it, once per press. A
// toggle fits that axis alone to the data, as F fits both (the other axis,
// depth and turns stay), except that toggling back while the axis is still
// where the toggle put it restores it as it was, bit for bit. Nothing is
// loaded again: the plots draw log copies of their series (log_series.h).
// Main thread, with the GL context current.
#pragma once

#include "graph/app/press_keys.h"
#include "graph/draw/frame.h"
#include "graph/view/view.h"

namespace graph {

// GLFW's codes of the keys and of the Shift modifier bit.
inline constexpr int kKeyX = 88;
inline constexpr int kKeyY = 89;
inline constexpr int kModShift = 1;

// What a toggle of one axis remembers: the axis's scale and translation
// before it (in the other mode) and the ones it set.
struct AxisToggle {
  bool known = false;
  float scale = 1, translate = 0;
  float setscale = 1, settranslate = 0;
};

struct LogToggles {
  AxisToggle x, y;
};

// Counts one key event as GLFW reports it: a press of X or Y with Shift
// held adds one to presses.logx or presses.logy.
void CountLogKeyEvent(KeyPresses& presses, int key, int action, int mods);

// The view the run starts with, given the linear one (InitialView): with
// View.LogX or View.LogY set, makes those axes of scene logarithmic and
// places them: fitted with View.Fit, else showing the configured range's
// log10 when its minimum is above 0, else fitted along that axis. The
// linear placement is remembered, so that the first toggle returns to it.
// Without either field returns view and changes nothing.
ChartView StartLogAxes(Scene& scene, const ChartView& view, LogToggles& toggles);

// Applies Shift+X and Shift+Y presses to scene's axes and view, and marks
// the readout's point again where it is now drawn. Returns true when
// anything was toggled, so that a frame must be drawn.
bool ApplyLogKeys(const KeyPresses& presses, Scene& scene, ChartView& view, LogToggles& toggles);

}  // namespace graph
