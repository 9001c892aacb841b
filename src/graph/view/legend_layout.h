// Where the legend stands and what a click on it hits: a box in the
// window's bottom right corner, above the x axis' labels, with one row per
// plot: a swatch of the plot's colour, then its name in the segment font,
// cut with an ellipsis when it is too long for the box. Everything is in
// window pixels counted from the top left, so the legend keeps its size
// whatever the view. Pure logic, no GL.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "graph/data/series.h"

namespace graph {

inline constexpr int kLegendUnit = 8;        // pixels per font unit: a glyph is 8 wide and 16 high
inline constexpr int kLegendPitch = 12;      // from one glyph's left edge to the next
inline constexpr int kLegendRowHeight = 24;  // from one row's top to the next
inline constexpr int kLegendPadding = 6;     // inside the box, around the rows
inline constexpr int kLegendSwatch = 14;     // the swatch's side
inline constexpr int kLegendGap = 8;         // from the swatch to the name
inline constexpr int kLegendMargin = 10;     // from the window's right edge and top, and above the x labels
inline constexpr int kLegendColumns = 20;    // characters of a name at most

// What the legend shows of one plot.
struct LegendItem {
  std::string name;              // UTF-8, as configured
  std::array<float, 3> color{};  // red, green, blue, 0 to 1
  bool hidden = false;
};

// A rectangle of window pixels: columns left to left + width - 1, rows top
// to top + height - 1.
struct PixelRect {
  int left = 0, top = 0, width = 0, height = 0;
  // True when the point (screen coordinates) lies in one of its pixels.
  bool Contains(double x, double y) const;
  friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

struct LegendRow {
  int item = -1;      // index into the items; -1 for the row that counts the items left out
  PixelRect area;     // the whole row across the box: what a click hits
  PixelRect swatch;   // empty (width 0) for the counting row
  int textleft = 0;   // the first glyph cell's left edge
  int baseline = 0;   // the glyphs' baseline (bottom edge of the cell)
  std::u32string text;
};

struct LegendLayout {
  PixelRect box;  // width 0 when nothing fits: the legend is then not drawn
  std::vector<LegendRow> rows;
};

// The characters of a name, one per well-formed UTF-8 sequence; each byte
// that is not part of one stands for U+FFFD. When there are more than
// columns, the first columns - 1 and an ellipsis (U+2026).
std::u32string CutName(std::string_view name, int columns);

// The legend of items in a framebuffer of dimx x dimy pixels. The box
// stands kLegendMargin from the right edge, its bottom kLegendMargin above
// the x labels' top (0.04 of the height above the bottom edge, rounded up),
// and as wide as its longest name needs, up to kLegendColumns glyphs. When
// the window is too low for every row, the rows that fit less one are
// shown and a last row says how many are left out ("+3 more"); when it is
// too narrow for the full box, names are cut to what fits. When not even a
// swatch and one glyph fit, the box is empty.
LegendLayout LayOutLegend(const std::vector<LegendItem>& items, int dimx, int dimy);

// The item of the row under the point (screen coordinates); -1 outside
// the rows, on the counting row and on the box's padding.
int LegendItemAt(const LegendLayout& layout, double x, double y);

// A colour for a plot whose red, green and blue channels hold values in
// these finite ranges, with its colour shift: each channel's middle value
// (0 for a channel without finite values), scaled by 1 + shift as the
// shaders scale it, and held to 0 to 1. A constant channel gives its value.
std::array<float, 3> LegendColor(const std::array<FiniteRange, 3>& channels, const std::array<float, 3>& shift);

}  // namespace graph
