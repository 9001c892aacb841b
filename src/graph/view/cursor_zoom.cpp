// Zooming about the cursor.
#include "graph/view/cursor_zoom.h"

#include <cmath>

namespace graph {

namespace {

// The translation that keeps the chart point drawn at clip p on an axis
// whose scale goes from `before` to `after`: p / scale - translate is that
// point, before and after.
float KeptTranslation(float translate, double p, float before, float after) {
  if (before == after) return translate;
  return float(double(translate) + p * (1 / double(after) - 1 / double(before)));
}

}  // namespace

bool Turned(const ChartView& view) { return view.roty != 0 || view.rotupdown != 0; }

double CursorClipX(double cursorx, int dimx) { return 2 * cursorx / double(dimx) - 1; }

double CursorClipY(double cursory, int dimy) { return 1 - 2 * cursory / double(dimy); }

void ZoomAtClip(ChartView& view, double px, double py, float fx, float fy, float fz) {
  const ChartView before = view;
  view.Scale(fx, fy, fz);
  if (Turned(view)) return;
  const float translatex = KeptTranslation(before.translatex, px, before.scalex, view.scalex);
  const float translatey = KeptTranslation(before.translatey, py, before.scaley, view.scaley);
  if (!std::isfinite(translatex) || !std::isfinite(translatey)) return;
  view.translatex = translatex;
  view.translatey = translatey;
}

void WheelStep(ChartView& view, double xoff, double yoff, const HeldModifiers& modifiers, CursorPosition cursor,
               int dimx, int dimy) {
  const bool alongx = modifiers.Shift() || modifiers.Control();
  const bool alongy = modifiers.Shift() || modifiers.Alt();
  if (!alongx && !alongy) {
    ScrollView(view, xoff, yoff);
    return;
  }
  // The factor exactly as the plain wheel takes it.
  const float delta = static_cast<float>(std::pow(1.1, yoff));
  const float fx = alongx ? delta : 1.0f, fy = alongy ? delta : 1.0f, fz = alongx && alongy ? delta : 1.0f;
  ZoomAtClip(view, CursorClipX(cursor.x, dimx), CursorClipY(cursor.y, dimy), fx, fy, fz);
}

}  // namespace graph
