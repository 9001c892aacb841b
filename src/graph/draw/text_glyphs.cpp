// Text in the segment font: the table of lower-case letters and
// punctuation, and the marks drawn beside the segments.
#include "graph/draw/text_glyphs.h"

#include <array>
#include <cstddef>

#include "graph/draw/seglines.h"

namespace graph {

namespace {

constexpr TextGlyph kQuestionMark{A1 | A2 | B | G2, kMarkStem | kMarkDot};

// Glyphs of the codes 0..127 that char2segs has no glyph for; the others
// are "?" until the table fills them.
constexpr std::array<TextGlyph, 128> MakeTextTable() {
  std::array<TextGlyph, 128> table{};
  for (auto& glyph : table) glyph = kQuestionMark;
  table[' '] = {};
  // Lower case. Letters that fit the lower half keep to it (x-height 1);
  // those with an ascender use the full cell. "g", "p" and "q", which have
  // no room to descend, are drawn at full height in half the width, so that
  // they differ from "9", "P" and the other letters; "x" is the capital's
  // shape, as a lower half of four diagonals does not exist.
  table['a'] = {A1 | A2 | B | C | D1 | D2 | E | G1 | G2, 0};
  table['b'] = {C | D1 | D2 | E | F | G1 | G2, 0};
  table['c'] = {D1 | D2 | E | G1 | G2, 0};
  table['d'] = {B | C | D1 | D2 | E | G1 | G2, 0};
  table['e'] = {A1 | A2 | B | D1 | D2 | E | F | G1 | G2, 0};
  table['f'] = {A2 | G1 | G2 | I | L, 0};
  table['g'] = {A1 | F | G1 | I | L | D1, 0};
  table['h'] = {C | E | F | G1 | G2, 0};
  table['i'] = {L, kMarkHighDot};
  table['j'] = {L | D1, kMarkHighDot};
  table['k'] = {E | F | G1 | M, 0};
  table['l'] = {I | L | D2, 0};
  table['m'] = {C | E | G1 | G2 | L, 0};
  table['n'] = {C | E | G1 | G2, 0};
  table['o'] = {C | D1 | D2 | E | G1 | G2, 0};
  table['p'] = {A1 | E | F | G1 | I, 0};
  table['q'] = {A2 | B | C | G2 | I, 0};
  table['r'] = {E | G1 | G2, 0};
  table['s'] = {D1 | D2 | G1 | G2 | M, 0};
  table['t'] = {D2 | G1 | G2 | I | L, 0};
  table['u'] = {C | D1 | D2 | E, 0};
  table['v'] = {E | K, 0};
  table['w'] = {C | E | K | M, 0};
  table['x'] = {H | J | K | M, 0};
  table['y'] = {B | C | D1 | D2 | F | G1 | G2, 0};
  table['z'] = {D1 | D2 | G1 | G2 | K, 0};
  // Punctuation.
  table['.'] = {0, kMarkDot};
  table[','] = {0, kMarkComma};
  table[':'] = {0, kMarkDot | kMarkMiddleDot};
  table[';'] = {0, kMarkComma | kMarkMiddleDot};
  table['\''] = {0, kMarkTick};
  table['"'] = {0, kMarkTicks};
  table['_'] = {D1 | D2, 0};
  table['('] = {J | M, 0};
  table[')'] = {H | K, 0};
  table['['] = {A2 | I | L | D2, 0};
  table[']'] = {A1 | I | L | D1, 0};
  table['/'] = {J | K, 0};
  table['\\'] = {H | M, 0};
  table['+'] = {G1 | G2 | I | L, 0};
  table['='] = {G1 | G2 | D1 | D2, 0};
  table['*'] = {G1 | G2 | H | I | J | K | L | M, 0};
  table['#'] = {A1 | A2 | B | C | G1 | G2 | I | L, 0};
  // Two small boxes, top left and bottom right, on either side of the slash.
  table['%'] = {A1 | F | G1 | I | J | K | G2 | C | D2 | L, 0};
  table['!'] = {I, kMarkStem | kMarkDot};
  return table;
}
constexpr std::array<TextGlyph, 128> kTextTable = MakeTextTable();

struct Mark {
  uint16_t bit;
  float x1, y1, x2, y2;
};
// In emission order; kMarkTicks and kMarkSideDots have two pieces each.
constexpr Mark kMarks[] = {
    {kMarkDot, 0.375f, 0, 0.625f, 0},
    {kMarkMiddleDot, 0.375f, 1, 0.625f, 1},
    {kMarkHighDot, 0.375f, 1.5f, 0.625f, 1.5f},
    {kMarkComma, 0.625f, 0.25f, 0.375f, -0.25f},
    {kMarkTick, 0.5f, 2, 0.5f, 1.5f},
    {kMarkTicks, 0.25f, 2, 0.25f, 1.5f},
    {kMarkTicks, 0.75f, 2, 0.75f, 1.5f},
    {kMarkStem, 0.5f, 1, 0.5f, 0.5f},
    {kMarkSideDots, 0, 0, 0.25f, 0},
    {kMarkSideDots, 0.75f, 0, 1, 0},
};

bool InCharacterTable(char32_t code) {
  return code == U'-' || (code >= U'0' && code <= U'9') || (code >= U'A' && code <= U'Z');
}

}  // namespace

TextGlyph TextGlyphOf(char32_t code) {
  if (InCharacterTable(code)) return {char2segs(int32_t(code)), 0};
  if (code == kEllipsis) return {0, kMarkDot | kMarkSideDots};
  if (code < kTextTable.size()) return kTextTable[size_t(code)];
  return kQuestionMark;
}

void AppendTextGlyph(char32_t code, std::vector<float>& out) {
  const TextGlyph glyph = TextGlyphOf(code);
  AppendSegments(glyph.mask, out);
  for (const Mark& mark : kMarks)
    if (glyph.marks & mark.bit) out.insert(out.end(), {mark.x1, mark.y1, 0.0f, mark.x2, mark.y2, 0.0f});
}

std::vector<float> TextGlyphLines(char32_t code) {
  std::vector<float> out;
  AppendTextGlyph(code, out);
  return out;
}

}  // namespace graph
