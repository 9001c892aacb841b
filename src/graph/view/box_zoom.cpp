// Box zoom: the drag that outlines a rectangle and the view of it.
#include "graph/view/box_zoom.h"

#include <algorithm>
#include <cmath>

#include "graph/view/cursor_zoom.h"
#include "graph/view/fit.h"

namespace graph {

namespace {

// Scale and translation along one axis that put the clip range low..high
// of the current placement across -1..1: the range's chart centre,
// mid / scale - translate, comes to the window centre.
void Spread(double low, double high, float& scale, float& translate) {
  const double mid = (low + high) / 2;
  const double newscale = double(scale) * 2 / (high - low);
  const double newtranslate = double(translate) - mid / double(scale);
  scale = float(newscale);
  translate = float(newtranslate);
}

}  // namespace

std::optional<ChartView> BoxView(const ChartView& view, const ScreenBox& box, int dimx, int dimy) {
  if (std::fabs(box.to.x - box.from.x) < kSmallestBox || std::fabs(box.to.y - box.from.y) < kSmallestBox)
    return std::nullopt;
  if (Turned(view)) return std::nullopt;
  ChartView zoomed = view;
  Spread(CursorClipX(std::min(box.from.x, box.to.x), dimx), CursorClipX(std::max(box.from.x, box.to.x), dimx),
         zoomed.scalex, zoomed.translatex);
  // Screen y grows downwards: the box's bottom is its lower clip y.
  Spread(CursorClipY(std::max(box.from.y, box.to.y), dimy), CursorClipY(std::min(box.from.y, box.to.y), dimy),
         zoomed.scaley, zoomed.translatey);
  if (!Usable(zoomed)) return std::nullopt;
  return zoomed;
}

bool BoxDrag::PanButton(bool pressed, bool startsbox, InputSource& input) {
  const bool press = pressed && !prevpressed_;
  prevpressed_ = pressed;
  switch (state_) {
    case State::Idle:
      if (!press || !startsbox) return pressed;
      box_.from = input.Cursor();
      box_.to = box_.from;
      moved_ = false;
      state_ = State::Dragging;
      return false;
    case State::Dragging:
      if (pressed) {
        box_.to = input.Cursor();
        // As for a pan: once moved, a drag back to the start still counts.
        if (box_.to.x != box_.from.x || box_.to.y != box_.from.y) moved_ = true;
        return false;
      }
      state_ = State::Idle;
      finish_ = moved_ ? BoxFinish{.zoom = box_, .pick = std::nullopt}
                       : BoxFinish{.zoom = std::nullopt, .pick = PickRequest{box_.from.x, box_.from.y}};
      return false;
    case State::Cancelled:
      if (!pressed) state_ = State::Idle;
      return false;
  }
  return pressed;
}

void BoxDrag::Cancel() {
  if (state_ == State::Dragging) state_ = State::Cancelled;
}

std::optional<ScreenBox> BoxDrag::Outline() const {
  if (state_ != State::Dragging) return std::nullopt;
  return box_;
}

std::optional<BoxFinish> BoxDrag::TakeFinish() {
  std::optional<BoxFinish> finish = finish_;
  finish_.reset();
  return finish;
}

bool BoxZoomInput::ButtonPressed(int button) {
  const bool pressed = inner_.ButtonPressed(button);
  if (button != kMouseButtonLeft) return pressed;
  return drag_.PanButton(pressed, startsbox_, inner_);
}

}  // namespace graph
