// Frames on demand: when the frame loop draws and when it may wait.
#include "graph/view/redraw.h"

#include <array>
#include <bit>
#include <cstdint>

namespace graph {

bool NeedsRedraw(const RedrawReasons& reasons) {
  return reasons.nothingdrawn || reasons.viewchanged || reasons.sizechanged || reasons.picked ||
         reasons.repaintrequested || reasons.presskeys || reasons.datachanged || reasons.held ||
         reasons.hover || reasons.outlinechanged;
}

bool SameView(const ChartView& a, const ChartView& b) {
  using Bits = std::array<uint32_t, 8>;
  // The cast compiles only while ChartView is trivially copyable and exactly 32 bytes, so a field
  // that changes its size must change Bits too. Comparing bits also makes 0.0 and -0.0 differ.
  return std::bit_cast<Bits>(a) == std::bit_cast<Bits>(b);
}

void CompareWithDrawn(const DrawnFrame& drawn, const ChartView& view, int dimx, int dimy, RedrawReasons& reasons) {
  // Needed on its own: before the first frame, drawn may hold a default view that equals the
  // current one.
  reasons.nothingdrawn = !drawn.any;
  reasons.viewchanged = !SameView(drawn.view, view);
  reasons.sizechanged = drawn.dimx != dimx || drawn.dimy != dimy;
}

bool HeldRecorder::KeyPressed(int key) {
  // Asked before the OR below, whose short circuit would otherwise skip inner_ once anything had
  // answered pressed.
  const bool pressed = inner_.KeyPressed(key);
  anypressed_ = anypressed_ || pressed;
  return pressed;
}

bool HeldRecorder::ButtonPressed(int button) {
  const bool pressed = inner_.ButtonPressed(button);
  anypressed_ = anypressed_ || pressed;
  return pressed;
}

}  // namespace graph
