// The input controls: the key table and the left and right mouse button
// handling, applied to the chart view once per iteration.
#include "graph/view/controls.h"

namespace graph {

namespace {

// The per-iteration steps of the keys, in clip units and radians.
constexpr float kPanStep = 0.003f;
constexpr float kZoomIn = 1.01f;
const float kZoomOut = static_cast<float>(1.0 / 1.01);
constexpr float kTurnStep = 0.1f;

// Asks every key of the table once, in table order, and applies the pressed.
void ApplyKeys(InputSource& input, ChartView& view) {
  if (input.KeyPressed(kKeyW)) view.TranslateScreen(0, -kPanStep);
  if (input.KeyPressed(kKeyS)) view.TranslateScreen(0, kPanStep);
  if (input.KeyPressed(kKeyA)) view.TranslateScreen(kPanStep, 0);
  if (input.KeyPressed(kKeyD)) view.TranslateScreen(-kPanStep, 0);
  if (input.KeyPressed(kKeyUp)) view.Scale(kZoomIn, kZoomIn, kZoomIn);
  if (input.KeyPressed(kKeyDown)) view.Scale(kZoomOut, kZoomOut, kZoomOut);
  if (input.KeyPressed(kKeyLeft)) view.RotateScreen(kTurnStep, 0);
  if (input.KeyPressed(kKeyRight)) view.RotateScreen(-kTurnStep, 0);
  if (input.KeyPressed(kKeyKeypad1)) {
    view.roty = 0;
    view.rotupdown = 0;
  }
}

// A cursor difference in clip units along one axis: taken in double,
// rounded to single, then divided by the framebuffer extent.
float ClipDelta(double start, double current, int extent) {
  return -static_cast<float>(start - current) / static_cast<float>(extent) * 2;
}

// Press remembers the position, hold pans the chart with the cursor,
// release without movement asks for a pick.
std::optional<PickRequest> ApplyLeftButton(InputSource& input, int dimx, int dimy, ChartView& view,
                                           MouseState& mouse) {
  const bool pressed = mouse.buttonstatus;
  if (pressed && !mouse.prevbuttonstatus) {
    const CursorPosition cursor = input.Cursor();
    mouse.startxmouse = cursor.x;
    mouse.startymouse = cursor.y;
    mouse.movedthisclick = false;
  } else if (!pressed && mouse.prevbuttonstatus) {
    if (!mouse.movedthisclick) return PickRequest{mouse.startxmouse, mouse.startymouse};
  } else if (pressed) {
    const CursorPosition cursor = input.Cursor();
    if (cursor.x != mouse.startxmouse || cursor.y != mouse.startymouse) mouse.movedthisclick = true;
    // Screen y grows downwards, clip y upwards.
    view.TranslateScreen(ClipDelta(mouse.startxmouse, cursor.x, dimx),
                         -ClipDelta(mouse.startymouse, cursor.y, dimy));
    mouse.startxmouse = cursor.x;
    mouse.startymouse = cursor.y;
  }
  return std::nullopt;
}

// Press remembers the position; hold and release stretch the chart, or turn
// it while Left Control is down, by the movement since the last iteration.
void ApplyRightButton(InputSource& input, int dimx, int dimy, ChartView& view, MouseState& mouse) {
  if (mouse.rightbuttonstatus && !mouse.prevrightbuttonstatus) {
    const CursorPosition cursor = input.Cursor();
    mouse.startxmouse = cursor.x;
    mouse.startymouse = cursor.y;
  } else if (mouse.prevrightbuttonstatus) {
    const CursorPosition cursor = input.Cursor();
    const float deltax = ClipDelta(mouse.startxmouse, cursor.x, dimx);
    const float deltay = ClipDelta(mouse.startymouse, cursor.y, dimy);
    if (input.KeyPressed(kKeyLeftControl)) {
      view.RotateScreen(deltax, deltay);
    } else {
      view.ScaleScreen(deltax * 3, -deltay * 3);
    }
    mouse.startxmouse = cursor.x;
    mouse.startymouse = cursor.y;
  }
}

}  // namespace

std::optional<PickRequest> ApplyControls(InputSource& input, int dimx, int dimy, ChartView& view,
                                         MouseState& mouse) {
  ApplyKeys(input, view);
  mouse.buttonstatus = input.ButtonPressed(kMouseButtonLeft);
  std::optional<PickRequest> pick = ApplyLeftButton(input, dimx, dimy, view, mouse);
  mouse.rightbuttonstatus = input.ButtonPressed(kMouseButtonRight);
  ApplyRightButton(input, dimx, dimy, view, mouse);
  return pick;
}

void EndIteration(MouseState& mouse) {
  mouse.prevbuttonstatus = mouse.buttonstatus;
  mouse.prevrightbuttonstatus = mouse.rightbuttonstatus;
}

}  // namespace graph
