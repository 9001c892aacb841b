// A logarithmic axis: its ticks and labels as line segments.
#include "graph/draw/log_axis.h"

#include <cstddef>
#include <span>

#include "graph/draw/axes.h"
#include "graph/draw/log_ticks.h"
#include "graph/draw/text_glyphs.h"

namespace graph {

namespace {

constexpr float kGlyphScale = 0.8f;
// LogLabelWidth in log_ticks.cpp counts the same 1.1 per glyph and 0.4 per point, so a change here
// alone would make LogTicks misjudge which labels fit.
constexpr float kPitch = 1.1f;
// A label's glyphs stand this far apart past the point.
constexpr float kPointAdvance = 0.4f;
// Room for a y label: its glyph height and a gap, in label units.
constexpr double kLabelHeight = 1.6 + 0.6;

void AppendTick(const TickGeometry& geometry, float along, float low, float high, std::vector<float>& out) {
  if (geometry.horizontal)
    out.insert(out.end(), {along, low, 0.0f, along, high, 0.0f});
  else
    out.insert(out.end(), {low, along, 0.0f, high, along, 0.0f});
}

}  // namespace

void AppendLogLabel(const std::string& text, std::vector<float>& out) {
  // In "2.5" the 2 stands at -1.1, the point's bar runs from 0 to 0.2 and the 5 starts at 0.4.
  float cursor = -kPitch;
  for (char c : text) {
    if (c == '.') {
      out.insert(out.end(), {cursor, 0.0f, 0.0f, cursor + 0.2f, 0.0f, 0.0f});
      cursor = cursor + kPointAdvance;
      continue;
    }
    // Only the vertices from here on are scaled and moved; earlier glyphs in out are already
    // placed.
    const size_t begin = out.size();
    AppendTextGlyph(static_cast<unsigned char>(c), out);
    XlatScaleInPlace({cursor, 0, 0}, {kGlyphScale, kGlyphScale, kGlyphScale}, std::span<float>(out).subspan(begin));
    cursor = cursor + kPitch;
  }
}

void AppendLogAxis(float min, float max, const TickGeometry& geometry, std::vector<float>& out) {
  // Labels on the x axis sit side by side, so their room grows with their width: "10" needs (1.9 +
  // 0.7) * labelscale[0]. On the y axis they stack, and only the height counts.
  const LabelRoom room = geometry.horizontal ? LabelRoom{.perChar = geometry.labelscale[0], .fixed = 0}
                                             : LabelRoom{.perChar = 0, .fixed = kLabelHeight * geometry.labelscale[1]};
  for (const LogTick& tick : LogTicks(min, max, room)) {
    const float along = float(tick.position);
    if (!tick.major) {
      AppendTick(geometry, along, geometry.minorlow, geometry.minorhigh, out);
      continue;
    }
    AppendTick(geometry, along, geometry.majorlow, geometry.majorhigh, out);
    // The label is built in label units, then moved to chart coordinates as a whole; starting at
    // this index keeps the ticks already in out untouched.
    const size_t label = out.size();
    AppendLogLabel(tick.label, out);
    const Triple anchor = geometry.horizontal ? Triple{along, geometry.labelacross, 0} : Triple{geometry.labelacross, along, 0};
    XlatScaleInPlace(anchor, geometry.labelscale, std::span<float>(out).subspan(label));
  }
}

}  // namespace graph
