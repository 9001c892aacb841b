// The scroll wheel with modifiers: Shift + wheel zooms about the point
// under the cursor, Control + wheel along x only, Alt + wheel along y only,
// each by the plain wheel's step of 1.1 per notch. The chart point under
// the cursor stays there. The plain wheel zooms about the window centre
// (ScrollView). Pure logic, no GL.
#pragma once

#include "graph/view/controls.h"
#include "graph/view/view.h"

namespace graph {

// The modifier keys held as the window reported them (key events, not
// sticky key asks), left and right alike.
struct HeldModifiers {
  bool leftshift = false, rightshift = false;
  bool leftcontrol = false, rightcontrol = false;
  bool leftalt = false, rightalt = false;
  bool Shift() const { return leftshift || rightshift; }
  bool Control() const { return leftcontrol || rightcontrol; }
  bool Alt() const { return leftalt || rightalt; }
};

// True when the view is turned or tilted (either angle not 0): the window
// then shows no flat x-y plane to zoom in by pixels.
bool Turned(const ChartView& view);

// Clip coordinates of a cursor position over a dimx x dimy framebuffer, in
// double: the window's left and bottom edges are -1, its right and top 1.
double CursorClipX(double cursorx, int dimx);
double CursorClipY(double cursory, int dimy);

// Scales x by fx, y by fy and z by fz (Scale) about the clip point (px,
// py): on a view that is not turned, the translation changes so that the
// chart point drawn there before is drawn there after, in double and
// rounded to single once; a factor of 1 leaves its axis's translation as
// it was, bit for bit, and so does a point on the window centre. A turned
// view, or one whose new translation would not be finite, is scaled about
// the window centre instead.
void ZoomAtClip(ChartView& view, double px, double py, float fx, float fy, float fz);

// One wheel step of yoff notches (xoff is ignored) with the cursor at
// `cursor` over a dimx x dimy framebuffer. Without Shift, Control or Alt
// it is ScrollView exactly. With them, the factor of ScrollView applies
// about the cursor (ZoomAtClip): Shift zooms x, y and z, Control x, Alt y
// (Control and Alt together zoom x, y and z, as Shift does).
void WheelStep(ChartView& view, double xoff, double yoff, const HeldModifiers& modifiers, CursorPosition cursor,
               int dimx, int dimy);

}  // namespace graph
