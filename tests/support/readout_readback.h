// Reading the readout's corner back from a window's pixels: which of the
// sixteen segments of a text cell are lit in a colour.
#pragma once

#include <cmath>
#include <cstdint>

#include "e2e_fixture.h"
#include "graph/draw/readout.h"
#include "graph/draw/seglines.h"

namespace e2e {

// Where each of the sixteen segments is sampled, in cell units (x right,
// y up from the baseline): a point on the segment that no other segment
// of the font passes.
struct SegmentSample {
  uint16_t bit;
  double x, y;
};
inline constexpr SegmentSample kSegmentSamples[] = {
    {graph::A1, 0.25, 2}, {graph::A2, 0.75, 2}, {graph::B, 1, 1.5},     {graph::C, 1, 0.5},
    {graph::D1, 0.25, 0}, {graph::D2, 0.75, 0}, {graph::E, 0, 0.5},     {graph::F, 0, 1.5},
    {graph::G1, 0.25, 1}, {graph::G2, 0.75, 1}, {graph::H, 0.25, 1.5},  {graph::I, 0.5, 1.5},
    {graph::J, 0.75, 1.5}, {graph::K, 0.25, 0.5}, {graph::L, 0.5, 0.5}, {graph::M, 0.75, 0.5},
};

// The segments lit in colour in the readout's text cell at (row, column).
inline uint16_t ReadoutMaskAt(const Image& image, int row, int column, Rgb colour) {
  const int left = image.width - graph::kReadoutMargin - (graph::kReadoutColumns - 1) * graph::kReadoutPitch -
                   graph::kReadoutUnit + column * graph::kReadoutPitch;
  const int baseline = graph::kReadoutMargin + 2 * graph::kReadoutUnit + row * graph::kReadoutLineHeight;
  uint16_t mask = 0;
  for (const SegmentSample& s : kSegmentSamples) {
    const int x = left + int(std::lround(s.x * graph::kReadoutUnit));
    const int y = baseline - int(std::lround(s.y * graph::kReadoutUnit));
    if (Near(image.At(x, y), colour)) mask |= s.bit;
  }
  return mask;
}

}  // namespace e2e
