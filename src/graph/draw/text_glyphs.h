// Text in the segment font: the glyphs of seglines.h (digits, capitals,
// the minus sign) plus lower-case letters and the punctuation that names
// and times need, drawn in the same 16-segment cell (1 wide, 2 high,
// baseline at y = 0). Lower-case letters keep to the segments; the few
// marks a segment display lacks (a dot, a comma, a tick) are short pieces
// of their own. Every code the table below lacks, control characters and
// other languages' letters included, is drawn as "?", so nothing is silently
// shown as another character. char2segs and the axis labels are unchanged.
// Pure functions, no state, no GL.
#pragma once

#include <cstdint>
#include <vector>

namespace graph {

// Marks beyond the sixteen segments, emitted after them in this order.
enum GlyphMark : uint16_t {
  kMarkDot = 1,        // a short bar on the baseline, (0.375, 0) to (0.625, 0), as the axes' decimal point
  kMarkMiddleDot = 2,  // the same bar on the middle line, y = 1
  kMarkHighDot = 4,    // the same bar at y = 1.5, over "i" and "j"
  kMarkComma = 8,      // (0.625, 0.25) to (0.375, -0.25), reaching below the baseline
  kMarkTick = 16,      // the top half of the centre upper vertical, (0.5, 2) to (0.5, 1.5)
  kMarkTicks = 32,     // two such ticks at x = 0.25 and x = 0.75
  kMarkStem = 64,      // (0.5, 1) to (0.5, 0.5), the stem of "?" and "!"
  kMarkSideDots = 128, // short bars at both ends of the baseline: with kMarkDot an ellipsis
};

// A character's segments (seglines.h's mask) and marks.
struct TextGlyph {
  uint16_t mask = 0;
  uint16_t marks = 0;
  friend bool operator==(const TextGlyph&, const TextGlyph&) = default;
};

// The ellipsis, U+2026: three dots along the baseline. Names cut short end
// with it.
inline constexpr char32_t kEllipsis = U'\u2026';

// The glyph of a Unicode code point. Digits, capitals and "-" are
// char2segs's glyphs; a blank is empty; lower-case letters, the punctuation
// . , : ; ' " _ ( ) [ ] / \ + = * # % ! ? and the ellipsis have glyphs of
// their own; every other code is "?".
TextGlyph TextGlyphOf(char32_t code);

// Appends the vertex list of code's glyph to out: the segments as
// AppendSegments gives them, then the marks. Six floats per piece.
void AppendTextGlyph(char32_t code, std::vector<float>& out);

// The vertex list of code's glyph (AppendTextGlyph into an empty list).
std::vector<float> TextGlyphLines(char32_t code);

}  // namespace graph
