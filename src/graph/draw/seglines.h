// The segment glyph font: every character is a pattern of up to sixteen
// straight segments in a cell 1 wide and 2 high (baseline at y = 0), laid
// out like a 16-segment display. Axis labels are drawn with it through the
// same line path as the axes themselves. Pure functions, no state, no GL.
#pragma once

#include <cstdint>
#include <vector>

namespace graph {

// Segment bits of a mask, in the order segs2lines emits them.
enum Segment : uint16_t {
  A1 = 1,      // top bar, left half
  A2 = 2,      // top bar, right half
  B = 4,       // right side, upper half
  C = 8,       // right side, lower half
  D1 = 16,     // bottom bar, left half
  D2 = 32,     // bottom bar, right half
  E = 64,      // left side, lower half
  F = 128,     // left side, upper half
  G1 = 256,    // middle bar, left half
  G2 = 512,    // middle bar, right half
  H = 1024,    // diagonal, top-left corner to centre
  I = 2048,    // centre vertical, upper half
  J = 4096,    // diagonal, top-right corner to centre
  K = 8192,    // diagonal, bottom-left corner to centre
  L = 16384,   // centre vertical, lower half
  M = 32768,   // diagonal, bottom-right corner to centre
};

// The bar along the bottom of the cell, drawn for codes the table lacks.
constexpr uint16_t kFallbackMask = D1 | D2;
// The middle bar: "-", and every code outside 0..255.
constexpr uint16_t kMinusMask = G1 | G2;

// The mask of a character code (a Unicode code point). Codes outside 0..255
// are drawn as the minus sign; codes the table lacks (lower case, blank,
// punctuation) as the fallback bar along the bottom, D1 | D2.
uint16_t char2segs(int32_t letter);

// Appends the lit segments of mask to out: six floats per segment (x, y, z
// of both ends, z = 0). A1 with F and C with D2 are drawn as chamfered
// corner pieces of three segments each.
void AppendSegments(uint16_t mask, std::vector<float>& out);

// The vertex list of a mask (see AppendSegments); empty for mask 0.
std::vector<float> segs2lines(uint16_t mask);

// segs2lines(char2segs(letter)).
std::vector<float> char2lines(int32_t letter);

}  // namespace graph
