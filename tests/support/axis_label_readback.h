// Reading an axis label back from pixels, glyph by glyph: the digits, the
// minus sign, the colon and blanks of number and time labels, sampled where
// the segment font puts its pieces. Shared by the GL and end-to-end tests.
#pragma once

#include <bit>
#include <cstdint>
#include <functional>
#include <string>

#include "graph/draw/seglines.h"

namespace e2e {

// Points of a glyph cell that tell the characters of time labels apart, in
// font units (x right, y up from the baseline): a point on each segment
// that no other segment passes, as the log axis test samples them, and the
// centre of the middle bar, where the colon has its upper dot (its lower
// dot, a pixel or two on the baseline, is not sampled).
struct LabelSample {
  uint32_t bit;
  double x, y;
};
inline constexpr uint32_t kMiddleCentre = 1u << 16;
inline constexpr LabelSample kLabelSamples[] = {
    {graph::A1, 0.25, 2}, {graph::A2, 0.75, 2}, {graph::B, 1, 1.5},    {graph::C, 1, 0.5},
    {graph::D1, 0.25, 0}, {graph::D2, 0.75, 0}, {graph::E, 0, 0.5},    {graph::F, 0, 1.5},
    {graph::G1, 0.25, 1}, {graph::G2, 0.75, 1}, {graph::I, 0.5, 1.55}, {graph::L, 0.5, 0.45},
    {graph::J, 0.75, 1.5}, {kMiddleCentre, 0.5, 1},
};
inline constexpr uint32_t kLabelSampled = graph::A1 | graph::A2 | graph::B | graph::C | graph::D1 | graph::D2 | graph::E |
                                   graph::F | graph::G1 | graph::G2 | graph::I | graph::L | graph::J | kMiddleCentre;

// What a character lights at the samples, and the samples it may or may
// not light (where the centre verticals of "1" end).
struct LabelLit {
  uint32_t lit, either;
};
inline LabelLit ExpectedLit(char c) {
  if (c == ':') return {kMiddleCentre, 0};
  const uint32_t mask = graph::char2segs(c);
  if (c == ' ') return {0, 0};
  const uint32_t middle = (mask & (graph::G1 | graph::G2)) ? kMiddleCentre : 0;
  const uint32_t either = (mask & (graph::I | graph::L)) && !middle ? kMiddleCentre : 0;
  return {(mask & kLabelSampled) | middle, either};
}

// The characters of the label whose first cell's left edge stands at x =
// left on baseline (pixels, y down), cells 1.1 label units apart, a label
// unit unitx pixels across and unity up; lit(x, y) tells whether the pixel
// holding that point shows the axes' colour. Each cell reads as the
// character of "0123456789-: " whose samples differ least from what is
// lit, '#' when two tie.
inline std::string ReadAxisLabel(const std::function<bool(double, double)>& lit, double left, double baseline,
                                 double unitx, double unity, int cells) {
  std::string text;
  for (int cell = 0; cell < cells; ++cell) {
    const double cellLeft = left + cell * 1.1 * unitx;
    uint32_t seen = 0;
    for (const LabelSample& sample : kLabelSamples)
      if (lit(cellLeft + sample.x * 0.8 * unitx, baseline - sample.y * 0.8 * unity)) seen |= sample.bit;
    char read = '#';
    int best = 99;
    bool tie = false;
    for (char c : std::string("0123456789-: ")) {
      const LabelLit expected = ExpectedLit(c);
      const int distance = std::popcount((expected.lit ^ seen) & ~expected.either);
      if (distance < best) {
        read = c, best = distance, tie = false;
      } else if (distance == best) {
        tie = true;
      }
    }
    text += tie ? '#' : read;
  }
  return text;
}

}  // namespace e2e
