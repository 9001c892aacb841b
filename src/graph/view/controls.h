// The input controls: keys and mouse buttons mapped onto the chart view,
// once per iteration of the frame loop. Pure logic without GLFW or GL: the
// controls ask an InputSource, which the window implements (glfw_input.h)
// and tests fake. The source is asked lazily because with sticky keys every
// ask of a key consumes its sticky state: each key of the table is asked
// exactly once per iteration, and Left Control only while the right button
// is held or being released.
//
// The frame loop, per iteration:
//   auto pick = ApplyControls(input, dimx, dimy, view, mouse);
//   if (pick) run the pick at pick->x, pick->y;
//   ... draw, swap, poll, test Q ...
//   EndIteration(mouse);
#pragma once

#include <optional>

#include "graph/view/view.h"

namespace graph {

// GLFW's codes of the keys and buttons the controls ask for.
inline constexpr int kKeyW = 87;
inline constexpr int kKeyS = 83;
inline constexpr int kKeyA = 65;
inline constexpr int kKeyD = 68;
inline constexpr int kKeyUp = 265;
inline constexpr int kKeyDown = 264;
inline constexpr int kKeyLeft = 263;
inline constexpr int kKeyRight = 262;
inline constexpr int kKeyKeypad1 = 321;
inline constexpr int kKeyLeftControl = 341;
inline constexpr int kMouseButtonLeft = 0;
inline constexpr int kMouseButtonRight = 1;

// A cursor position in screen coordinates from the window's top left.
struct CursorPosition {
  double x, y;
};

// Where the controls read the keyboard and mouse. Each call is one ask of
// the window; a key's sticky press is used up by the ask that reports it.
class InputSource {
 public:
  virtual ~InputSource() = default;
  // True when the key (a GLFW key code) is reported pressed.
  virtual bool KeyPressed(int key) = 0;
  // True when the mouse button (a GLFW button code) is reported pressed.
  virtual bool ButtonPressed(int button) = 0;
  // The current cursor position.
  virtual CursorPosition Cursor() = 0;
};

// What the mouse controls keep across iterations. One remembered cursor
// position serves both buttons. A fresh record (all zero, buttons released)
// is the state before the first iteration.
struct MouseState {
  double startxmouse = 0;
  double startymouse = 0;
  bool prevbuttonstatus = false;       // left button pressed last iteration
  bool prevrightbuttonstatus = false;  // right button pressed last iteration
  bool movedthisclick = false;         // cursor moved while the left button was held
  bool buttonstatus = false;           // left button as read this iteration
  bool rightbuttonstatus = false;      // right button as read this iteration
};

// A left click released without movement: the remembered press position,
// in screen coordinates, where the pick looks.
struct PickRequest {
  double x, y;
};

// Applies one iteration of the controls to view: the keys in table order,
// then the left button, then the right button. dimx and dimy are the
// framebuffer size of the iteration. Reads this iteration's button states
// into mouse.buttonstatus and mouse.rightbuttonstatus; the previous states
// are left for EndIteration. Returns the pick position on a left release
// without movement, otherwise nothing. Never fails.
std::optional<PickRequest> ApplyControls(InputSource& input, int dimx, int dimy, ChartView& view,
                                         MouseState& mouse);

// Stores this iteration's button states as the previous ones. The frame
// loop calls it at the end of every iteration, after drawing.
void EndIteration(MouseState& mouse);

}  // namespace graph
