// The segment glyph font: character table, segment ends and corner pieces.
#include "graph/draw/seglines.h"

#include <array>
#include <cstddef>
#include <utility>

namespace graph {

namespace {

// Cell units: x runs 0 to 1 and y 0 to 2. The z that the vertices need is added in Append.
struct Point {
  float x, y;
};
struct Piece {
  Point from, to;
};

// The character table for codes 0..255; absent codes hold the fallback.
constexpr std::array<uint16_t, 256> MakeCharacterTable() {
  std::array<uint16_t, 256> table{};
  // Must run before the entries below, which overwrite it. A code left at the array's zero would
  // draw nothing instead of the bottom bar.
  for (auto& mask : table) mask = kFallbackMask;
  table['-'] = 0x0300;
  table['0'] = 0x00FF;
  table['1'] = 0x4800;
  table['2'] = 0x0377;
  table['3'] = 0x023F;
  table['4'] = 0x038C;
  table['5'] = 0x03BB;
  table['6'] = 0x03FB;
  table['7'] = 0x5003;
  table['8'] = 0x03FF;
  table['9'] = 0x03BF;
  table['A'] = 0x03CF;
  table['B'] = 0x4A3F;
  table['C'] = 0x00F3;
  table['D'] = 0x483F;
  table['E'] = 0x01F3;
  table['F'] = 0x01C3;
  table['G'] = 0x02FB;
  table['H'] = 0x03CC;
  table['I'] = 0x4833;
  table['J'] = 0x007C;
  table['K'] = 0x91C0;
  table['L'] = 0x00F0;
  table['M'] = 0x14CC;
  table['N'] = 0x84CC;
  table['O'] = 0x00FF;
  table['P'] = 0x03C7;
  table['Q'] = 0x80FF;
  table['R'] = 0x83C7;
  table['S'] = 0x03BB;
  table['T'] = 0x4803;
  table['U'] = 0x00FC;
  table['V'] = 0x30C0;
  table['W'] = 0xA0CC;
  table['X'] = 0xB400;
  table['Y'] = 0x5400;
  table['Z'] = 0x3033;
  return table;
}
constexpr std::array<uint16_t, 256> kCharacterTable = MakeCharacterTable();

// Pieces are named where AppendSegments or the tail table needs them singly. The horizontal bars
// are split at x = 0.5 so that each half can be lit alone.
constexpr Piece kA1{{0, 2}, {0.5, 2}};
constexpr Piece kA2{{0.5, 2}, {1, 2}};
constexpr Piece kB{{1, 2}, {1, 1}};
constexpr Piece kC{{1, 1}, {1, 0}};
constexpr Piece kD1{{0, 0}, {0.5, 0}};
constexpr Piece kD2{{0.5, 0}, {1, 0}};
constexpr Piece kE{{0, 0}, {0, 1}};
constexpr Piece kF{{0, 1}, {0, 2}};

// The segments after the corners, in emission order with their bits.
constexpr std::array<std::pair<uint16_t, Piece>, 10> kTailSegments{{
    {D1, kD1},
    {E, kE},
    {G1, {{0, 1}, {0.5, 1}}},
    {G2, {{0.5, 1}, {1, 1}}},
    {H, {{0, 2}, {0.5, 1}}},
    {I, {{0.5, 2}, {0.5, 1}}},
    {J, {{1, 2}, {0.5, 1}}},
    {K, {{0, 0}, {0.5, 1}}},
    {L, {{0.5, 0}, {0.5, 1}}},
    {M, {{1, 0}, {0.5, 1}}},
}};

// The top-left corner cut off: drawn instead of A1 and F when both are lit.
constexpr std::array<Piece, 3> kA1F{{{{0.25, 2}, {0.5, 2}}, {{0, 1}, {0, 1.75}}, {{0, 1.75}, {0.25, 2}}}};
// The bottom-right corner cut off: drawn instead of C and D2.
constexpr std::array<Piece, 3> kCD2{{{{1, 1}, {1, 0.25}}, {{0.5, 0}, {0.75, 0}}, {{0.75, 0}, {1, 0.25}}}};

// One piece becomes two vertices, six floats. They go behind whatever out already holds, so
// several glyphs can share one list.
void Append(const Piece& piece, std::vector<float>& out) {
  out.insert(out.end(), {piece.from.x, piece.from.y, 0.0f, piece.to.x, piece.to.y, 0.0f});
}

void Append(const std::array<Piece, 3>& pieces, std::vector<float>& out) {
  for (const Piece& piece : pieces) Append(piece, out);
}

}  // namespace

uint16_t char2segs(int32_t letter) {
  // Checked before the cast: a negative code would turn into a huge index.
  if (letter < 0 || letter > 255) return kMinusMask;
  return kCharacterTable[static_cast<std::size_t>(letter)];
}

void AppendSegments(uint16_t mask, std::vector<float>& out) {
  // A1 and F are decided together, as the cut corner replaces both. "C" (0x00F3) lights both and
  // gets the three pieces of kA1F; "D" (0x483F) has A1 alone and keeps its square corner.
  if (mask & A1) {
    if (mask & F)
      Append(kA1F, out);
    else
      Append(kA1, out);
  } else if (mask & F) {
    Append(kF, out);
  }
  if (mask & A2) Append(kA2, out);
  if (mask & B) Append(kB, out);
  // The same choice for C and D2: "D" lights both and is cut, while "L" (0x00F0) has D2 without C
  // and gets the plain half bar.
  if (mask & C) {
    if (mask & D2)
      Append(kCD2, out);
    else
      Append(kC, out);
  } else if (mask & D2) {
    Append(kD2, out);
  }
  // F, C and D2 are missing from this table because they are already drawn above; listing them
  // here would draw them twice and fill in the cut corners.
  for (const auto& [bit, piece] : kTailSegments)
    if (mask & bit) Append(piece, out);
}

std::vector<float> segs2lines(uint16_t mask) {
  std::vector<float> out;
  AppendSegments(mask, out);
  return out;
}

std::vector<float> char2lines(int32_t letter) { return segs2lines(char2segs(letter)); }

}  // namespace graph
