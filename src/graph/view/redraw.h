// Frames on demand: the frame loop draws a frame only when its picture can
// differ from the last one drawn, and waits for the window's events instead
// of polling while nothing is held. Pure logic without GLFW or GL.
//
// The frame loop, per iteration:
//   recorder.Reset();
//   RedrawReasons reasons;  ... controls through recorder, pick ...
//   reasons.held = recorder.AnyPressed();
//   CompareWithDrawn(drawn, view, dimx, dimy, reasons);
//   if (NeedsRedraw(reasons)) { draw, swap; drawn = {true, view, dimx, dimy}; }
//   reasons.held ? poll the events : wait for the next event;
#pragma once

#include "graph/view/controls.h"
#include "graph/view/view.h"

namespace graph {

// Why the next frame may differ from the last one drawn. Each part of the
// loop sets the reasons it knows of; any one of them asks for a frame.
struct RedrawReasons {
  bool nothingdrawn = false;      // no frame has been drawn yet
  bool viewchanged = false;       // the view is not, bit for bit, the one last drawn
  bool sizechanged = false;       // the framebuffer size is not the last frame's
  bool picked = false;            // a pick ran; it may have changed which plots are shown
  bool repaintrequested = false;  // the window system asked for a repaint (exposed, uncovered)
  bool presskeys = false;         // F or V changed what is drawn, or P saves the frame drawn now
  bool datachanged = false;       // the chart was reloaded or followed files gained points (live.h)
  // A key of the key table or a mouse button answered pressed this
  // iteration: the loop iterates at the frame rate, drawing every
  // iteration as while anything moves, so rates per iteration stay.
  bool held = false;
  bool hover = false;  // the values listed under the cursor changed (draw/hover.h)
  bool outlinechanged = false;  // the box zoom's outline appeared, moved or went (box_zoom.h)
};

// True when any reason asks for a frame.
bool NeedsRedraw(const RedrawReasons& reasons);

// What the last frame was drawn with.
struct DrawnFrame {
  bool any = false;  // false until the first frame
  ChartView view = NewChartView();
  int dimx = 0;
  int dimy = 0;
};

// True when the two views have the same bits in every field: a view stuck
// at NaN equals itself, and the smallest change counts.
bool SameView(const ChartView& a, const ChartView& b);

// Sets nothingdrawn, viewchanged and sizechanged of reasons from a
// comparison of this iteration's view and framebuffer size with the last
// frame drawn; leaves the other reasons as they are.
void CompareWithDrawn(const DrawnFrame& drawn, const ChartView& view, int dimx, int dimy, RedrawReasons& reasons);

// An InputSource that passes every ask on to another and remembers whether
// any key or button answered pressed since its last Reset. The controls ask
// each key of the table and both buttons once per iteration, so this tells
// whether anything was held without asking again, which would use up sticky
// presses.
class HeldRecorder final : public InputSource {
 public:
  // inner must outlive the recorder.
  explicit HeldRecorder(InputSource& inner) : inner_(inner) {}

  bool KeyPressed(int key) override;
  bool ButtonPressed(int button) override;
  CursorPosition Cursor() override { return inner_.Cursor(); }

  // True when an ask since the last Reset answered pressed.
  bool AnyPressed() const { return anypressed_; }
  // Forgets the answers; call at the start of every iteration.
  void Reset() { anypressed_ = false; }

 private:
  InputSource& inner_;
  bool anypressed_ = false;
};

}  // namespace graph
