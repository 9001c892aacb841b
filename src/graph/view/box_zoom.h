// Box zoom: Shift + left drag outlines a rectangle, and on release the view
// shows exactly that rectangle, its x range across the window and its y
// range up the window (the aspect follows the rectangle). Escape during the
// drag cancels it; a rectangle less than 3 pixels wide or high does
// nothing; a Shift + left click without movement picks as a plain click.
// In a turned or tilted view Shift is ignored: the left button pans and
// picks as without it. While a box is dragged the pan controls see the
// left button released. Pure logic, no GL.
#pragma once

#include <optional>

#include "graph/view/controls.h"
#include "graph/view/view.h"

namespace graph {

// The smallest extent, in pixels, a rectangle needs on both axes to zoom.
inline constexpr double kSmallestBox = 3;

// A rectangle between two cursor positions, in screen coordinates from the
// window's top left (either corner may come first).
struct ScreenBox {
  CursorPosition from, to;
  bool operator==(const ScreenBox& other) const {
    return from.x == other.from.x && from.y == other.from.y && to.x == other.to.x && to.y == other.to.y;
  }
};

// The view that shows `box` of the window of view: the box's left edge at
// the window's left, its right edge at the right, its top at the top and
// its bottom at the bottom; z and the angles as they are. The scales and
// translations come from double arithmetic rounded to single once, so a
// box of the whole window gives view back bit for bit. Nothing when the
// box is less than kSmallestBox pixels wide or high, when view is turned
// or tilted, or when the result would not be a usable view (a zoom beyond
// what single precision holds).
std::optional<ChartView> BoxView(const ChartView& view, const ScreenBox& box, int dimx, int dimy);

// What a finished drag asks for.
struct BoxFinish {
  std::optional<ScreenBox> zoom;     // the rectangle to show (not yet checked by BoxView)
  std::optional<PickRequest> pick;  // a click without movement: pick at the press position
};

// The state of one drag across iterations of the frame loop.
class BoxDrag {
 public:
  // Takes this iteration's left button state and returns it as the pan
  // controls are to see it. A press while `startsbox` (Shift held, view not
  // turned) starts a box at the cursor; while it is held the cursor is
  // followed; its release finishes it (TakeFinish). Call exactly once per
  // iteration, as the controls ask for the left button once.
  bool PanButton(bool pressed, bool startsbox, InputSource& input);

  // Escape: a box being dragged is dropped, and the button does nothing
  // more until it is released.
  void Cancel();

  // The rectangle to outline while a box is dragged; nothing otherwise.
  std::optional<ScreenBox> Outline() const;

  // What the drag finished in this iteration asks for, once.
  std::optional<BoxFinish> TakeFinish();

 private:
  enum class State { Idle, Dragging, Cancelled };
  State state_ = State::Idle;
  bool prevpressed_ = false;
  bool moved_ = false;
  ScreenBox box_{};
  std::optional<BoxFinish> finish_;
};

// The input the pan controls see while box zoom decides about the left
// button: every ask goes to `inner`; the left button's answer passes
// through BoxDrag::PanButton.
class BoxZoomInput final : public InputSource {
 public:
  // inner and drag must outlive it.
  BoxZoomInput(InputSource& inner, BoxDrag& drag, bool startsbox)
      : inner_(inner), drag_(drag), startsbox_(startsbox) {}

  bool KeyPressed(int key) override { return inner_.KeyPressed(key); }
  bool ButtonPressed(int button) override;
  CursorPosition Cursor() override { return inner_.Cursor(); }

 private:
  InputSource& inner_;
  BoxDrag& drag_;
  bool startsbox_;
};

}  // namespace graph
