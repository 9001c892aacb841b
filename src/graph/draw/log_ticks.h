// Ticks of a logarithmic axis: where a visible range of log10 values gets
// its major ticks (at 1, 2 and 5 times powers of ten, or every decade, or
// every few decades, as the labels leave room) and its minor ticks, and the
// label of each major tick as the number it stands for ("1", "10", "1E4",
// "0.01", "2E-3"). Pure logic, no GL.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace graph {

// One tick: its place along the axis in log10 units, whether it is major,
// and, for a major tick, its label.
struct LogTick {
  double position;
  bool major;
  std::string label;
};

// How much room a label takes along the axis, in log10 units: perChar for
// every label unit of its width (LogLabelWidth), plus fixed. Along an x
// axis labels stand side by side (perChar is the label unit, fixed 0);
// along a y axis one above the other (perChar 0, fixed the glyph height).
struct LabelRoom {
  double perChar = 0;
  double fixed = 0;
  // The room label takes, a gap to the next label included.
  double Along(const std::string& label) const;
};

// The width of a label in label units, as the axes draw it: a pitch of 1.1
// per character, 0.4 for the point, less the last glyph's trailing gap of
// 0.3.
double LogLabelWidth(const std::string& label);

// The label of mantissa * 10^exponent (mantissa > 0): plain decimals from
// 0.01 to below 10000 ("0.01", "2.5", "5000"), otherwise one digit, the
// other digits after a point, "E" and the power ("1E4", "3.5E-3").
std::string LogLabel(int64_t mantissa, int64_t exponent);

// The ticks of the visible log10 range low..high, in ascending order, with
// at least two major ticks wherever the range leaves room for two labels.
// The densest of these whose labels, placed by room, do not overlap:
// majors at 1, 2 and 5 per decade (minors at the other integers), at every
// decade (minors at 2..9), or every 2, 5, 10, 20, 50 … decades (minors at
// every decade, or at a tenth of the step). Where fewer than two of 1, 2
// and 5 fall in the range (a fraction of a decade), majors at multiples of
// a 1-2-5 step of the values themselves, at most about ten, minors at a
// tenth of it. Empty for a range that is not finite, not ascending, or
// wider or farther out than 1e12 decades.
std::vector<LogTick> LogTicks(double low, double high, const LabelRoom& room);

}  // namespace graph
