// The axes overlay: an x axis along the bottom and a y axis along the left
// edge of the visible range, with major ticks carrying number labels and
// minor ticks at a tenth of the major step, all as one list of line
// segments in chart coordinates (z = 0). Rebuilt every frame from the
// visible range alone, so the spacing follows zoom and pan and the labels
// keep their size on screen. Positions are single precision, each
// operation rounded by itself in the order written; the labels a user sees
// depend on it. Pure logic, no GL.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "graph/view/view.h"

namespace graph {

// What the viewer prints when the axes were cut short.
inline constexpr const char* kAxesGuardMessage = "x axis generation went wrong";

// A triple of per-component factors or offsets for x, y and z.
using Triple = std::array<float, 3>;

// The visible range in chart coordinates.
struct Axis2D {
  float minx, maxx, miny, maxy;
  // A logarithmic axis: its range holds log10 values, and it is drawn by
  // AppendLogAxis (log_axis.h) without a length guard; the guard of a
  // linear axis beside it leaves the log axis's floats out.
  bool logx = false, logy = false;
  // A time axis: the origin its range counts seconds from; drawn by
  // AppendTimeAxis (time_axis.h), not counted by a linear axis's guard. A
  // log axis takes precedence.
  std::optional<int64_t> timex = std::nullopt, timey = std::nullopt;

  // Clears out and fills it with both axes: base lines, ticks and labels,
  // six floats per segment. Reuse out across frames to keep its storage.
  // When the x part grows past 10000 floats or the whole list past 20000,
  // each label counted at most at the length of its single-precision
  // digits (see AppendDigitstring), that axis stops; what was built so far stays in
  // out. Returns how often the guard tripped (0 for a range the axes could
  // be built for); the caller says so with kAxesGuardMessage.
  int Lines(std::vector<float>& out) const;

  // The same list, returned.
  std::vector<float> Lines() const;
};

// The visible range of a view: the window's bottom-left, bottom-right and
// top-left corners mapped back to chart coordinates. minx <= maxx; miny is
// the lower bottom corner; maxy is the top-left corner's y as it comes (it
// may lie below miny). Mapped by Clip2Chart: all NaN when a scale is 0 or a
// field is not finite.
Axis2D Axes(const ChartView& view);

// Appends the label of num to out, in label units: glyphs 0.8 wide and 1.6
// high on the baseline y = 0, pitch 1.1, the most significant digit at
// x = -1.1..-0.3. Integer digits, a "-" for negative num, the point, and
// one to five fraction digits. The digits are worked out in single
// precision first: at most eight integer digits, fraction digit k cut from
// float(10^k) * |num| (plus 0.00001), until nothing is left to three
// further places. Where those do not read num rounded to the places they
// show (far from zero the products hold only rounding error), the label
// gives num's exact value instead: every integer digit, and the fraction
// rounded at the first place after which nothing is left to three further
// places, or else at the fifth without the zeros that leaves at its end.
// Not finite num draws the font's fallback bar for every digit.
void AppendDigitstring(float num, std::vector<float>& out);

// The label of num (see AppendDigitstring), returned.
std::vector<float> digitstring(float num);

// The glyph of the character (48 + digitin) mod 256 in cell units: "0".."9"
// for 0..9.
std::vector<float> digitlines(int64_t digitin);

// Element k of the result is in[k] * scale[k % 3] + translate[k % 3], the
// product rounded before the sum.
std::vector<float> xlatscale(const Triple& translate, const Triple& scale, const std::vector<float>& in);

// xlatscale in place: values must start at a vertex boundary.
void XlatScaleInPlace(const Triple& translate, const Triple& scale, std::span<float> values);

// A power of ten reached by repeated single-precision steps: for num >= 1
// the smallest one strictly above num; for 0 < num < 1 ten times the first
// one below num; 0 for num <= 0; infinity for NaN.
float order(float num);

// The major step for a visible range: order(range) / 10, halved when that
// exceeds half the range. 0 for a range of zero or negative extent.
float gridstep(float range);

}  // namespace graph
