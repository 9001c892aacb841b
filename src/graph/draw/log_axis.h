// A logarithmic axis drawn into the axes' line list: the ticks of
// log_ticks.h at their log10 places, with labels in the segment font, sized
// and placed as the linear axes place theirs. Pure logic, no GL.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace graph {

// Where one axis's ticks and labels stand, in chart coordinates.
struct TickGeometry {
  bool horizontal;            // the x axis: ticks are vertical segments
  float majorlow, majorhigh;  // a major tick's ends across the axis
  float minorlow, minorhigh;  // a minor tick's ends
  float labelacross;          // a label's baseline (x axis) or left anchor (y axis)
  std::array<float, 3> labelscale;  // one label unit in chart units, x, y, z
};

// Appends the ticks and labels of the visible log10 range min..max along
// the axis (the base line is the caller's): major ticks with their labels,
// whose most significant glyph starts 1.1 label units before the tick
// (x axis) or stands on it (y axis), and minor ticks. Nothing for a range
// LogTicks gives no ticks for.
void AppendLogAxis(float min, float max, const TickGeometry& geometry, std::vector<float>& out);

// Appends the glyphs of text (text_glyphs.h's: '0'..'9', 'E', '-', ':',
// a blank as an empty cell, and '.' as the short bar on the baseline that
// the linear labels draw, narrower than a cell) in label units, the first
// glyph's cell at x = -1.1. Time axes draw their labels with it too.
void AppendLogLabel(const std::string& text, std::vector<float>& out);

}  // namespace graph
