// Legend read-back: sample places of the segment font, compared with the
// glyphs' own vertex lists.
#include "legend_readback.h"

#include <algorithm>
#include <cmath>

#include "graph/draw/text_glyphs.h"

namespace e2e {
namespace {

// Where glyphs are sampled, in cell units (x right, y up from the
// baseline): the middle of each of the sixteen segments, and the middles
// of the marks (the dots, the stem, the ticks). A comma and a dot differ by
// less than a line's width here; their vertex lists are told apart by the
// font's own tests.
struct Sample {
  double x, y;
};
constexpr Sample kSamples[] = {
    {0.25, 2}, {0.75, 2},   {1, 1.5},    {1, 0.5},   {0.25, 0},   {0.75, 0},   {0, 0.5},   {0, 1.5},
    {0.25, 1}, {0.75, 1},   {0.25, 1.5}, {0.5, 1.5}, {0.75, 1.5}, {0.25, 0.5}, {0.5, 0.5}, {0.75, 0.5},
    {0.5, 0},  {0.5, 1},    {0.5, 0.75}, {0.5, 1.85}, {0.25, 1.8},
};

// What a sample of a glyph must show: lit when it lies inside one of the
// glyph's pieces (clear of its ends), dark when no piece comes within 0.2
// units (a line's half width and the rounding of the sample to a pixel),
// either at a piece's end or close beside one.
enum class Expect { kLit, kDark, kEither };

Expect Expected(const std::vector<float>& lines, const Sample& s) {
  Expect expect = Expect::kDark;
  for (size_t k = 0; k + 5 < lines.size(); k += 6) {
    const double x1 = lines[k], y1 = lines[k + 1], x2 = lines[k + 3], y2 = lines[k + 4];
    const double dx = x2 - x1, dy = y2 - y1, length = std::hypot(dx, dy);
    const double t = std::clamp(((s.x - x1) * dx + (s.y - y1) * dy) / (length * length), 0.0, 1.0);
    const double distance = std::hypot(x1 + t * dx - s.x, y1 + t * dy - s.y);
    const double fromEnds = std::min(t, 1 - t) * length;
    if (distance < 0.02 && fromEnds > 0.12) return Expect::kLit;
    if (distance < 0.2) expect = Expect::kEither;
  }
  return expect;
}

bool Ink(Rgb p) { return p.r > 40 && p.g < 40 && p.b < 40; }

}  // namespace

graph::LegendLayout LegendLayoutFor(const Image& image, const std::vector<std::string>& names) {
  std::vector<graph::LegendItem> items;
  for (const std::string& name : names) items.push_back({name, {}, false});
  return graph::LayOutLegend(items, image.width, image.height);
}

std::vector<std::string> LegendTextMismatches(const Image& image, const std::vector<std::string>& names,
                                              const std::vector<std::u32string>& rows) {
  const graph::LegendLayout layout = LegendLayoutFor(image, names);
  std::vector<std::string> mismatches;
  if (layout.rows.size() < rows.size())
    mismatches.push_back(std::to_string(layout.rows.size()) + " rows for " + std::to_string(rows.size()) + " texts");
  for (size_t r = 0; r < rows.size() && r < layout.rows.size(); ++r) {
    const graph::LegendRow& row = layout.rows[r];
    // The cells inside the box: past the longest name it ends.
    const int boxRight = layout.box.left + layout.box.width;
    for (size_t column = 0; column < size_t(graph::kLegendColumns) &&
                            row.textleft + int(column) * graph::kLegendPitch + graph::kLegendUnit < boxRight;
         ++column) {
      const char32_t c = column < rows[r].size() ? rows[r][column] : U' ';
      const std::vector<float> lines = graph::TextGlyphLines(c);
      const int left = row.textleft + int(column) * graph::kLegendPitch;
      for (const Sample& s : kSamples) {
        const Expect expect = Expected(lines, s);
        if (expect == Expect::kEither) continue;
        const int x = left + int(std::lround(s.x * graph::kLegendUnit));
        const int y = row.baseline - int(std::lround(s.y * graph::kLegendUnit));
        if (Ink(image.At(x, y)) != (expect == Expect::kLit))
          mismatches.push_back("row " + std::to_string(r) + " column " + std::to_string(column) + " code " +
                               std::to_string(uint32_t(c)) + ": sample (" + std::to_string(s.x) + ", " +
                               std::to_string(s.y) + ") " + (expect == Expect::kLit ? "dark" : "lit"));
      }
    }
  }
  return mismatches;
}

}  // namespace e2e
