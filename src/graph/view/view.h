// The chart view: how chart coordinates are placed in the window. The
// transform maps chart coordinates straight to GL clip coordinates (the
// window spans -1..1 both ways), without projection; scaling and turning
// happen about the window centre. All arithmetic is single precision, each
// operation rounded by itself. Pure logic, no GL.
#pragma once

#include <array>

namespace graph {

// A point in chart or clip coordinates.
struct Vec3 {
  float x, y, z;
};

// The 4 x 4 transform on column vectors, stored column by column: row r,
// column c at index 4c + r (what glUniformMatrix4fv reads untransposed).
using Transform = std::array<float, 16>;

struct ChartView {
  float translatex;  // chart units, applied first
  float translatey;
  float translatez;
  float roty;       // turn about the y axis, radians, unbounded
  float rotupdown;  // turn about the x axis, radians, kept in -1.5..1.5
  float scalex;
  float scaley;
  float scalez;

  // I * Rx(rotupdown) * Ry(roty) * S(scales) * T(translation), multiplied
  // from the left in that order. Sines and cosines in double, rounded to
  // single; products in single precision. A NaN angle makes every entry
  // NaN.
  Transform GraphXfrm() const;

  // Clip coordinates back to chart coordinates through the inverse of the
  // transform. When |scalex * scaley * scalez| < 1e-20 (both in single
  // precision) the inverse is the zero matrix and all three results are
  // NaN.
  Vec3 Screen2Chart(float x, float y, float z) const;

  // Clip coordinates back to chart coordinates for every view with finite
  // fields and nonzero scales: each coordinate Screen2Chart's where that is
  // finite, else the factors undone one by one (turns transposed, scales
  // divided out, translation subtracted) in double, rounded to single once.
  // The scales of data wider than about 1e22 on both axes have a product
  // below what the matrix inverse takes, yet each is invertible alone. All
  // three NaN when a scale is 0 or a field is not finite.
  Vec3 Clip2Chart(float x, float y, float z) const;

  // Moves the drawn chart by x clip units right and y up, whatever the
  // scales and angles (through Clip2Chart).
  void TranslateScreen(float x, float y);

  // Stretches about the window centre: on a view that is not turned,
  // multiplies scalex by 1 + x and scaley by 1 + y (through Clip2Chart).
  // scalex becomes 0 when its screen difference is exactly 0; scaley then
  // keeps its value.
  void ScaleScreen(float x, float y);

  // Multiplies the three scales by x, y and z.
  void Scale(float x, float y, float z);

  // Adds x to roty and y to rotupdown, then clamps rotupdown to -1.5..1.5.
  void RotateScreen(float x, float y);
};

// All fields 0 except the three scales, which are 1: the identity transform.
ChartView NewChartView();

// The scroll wheel: scales all three axes by 1.1 to the power yoff
// (computed in double, then rounded to single). xoff is ignored.
void ScrollView(ChartView& view, double xoff, double yoff);

}  // namespace graph
