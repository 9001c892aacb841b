// The colours of plots that Tarnel makes itself (a data file opened
// directly): hues told apart on the black background, also by viewers with
// the common colour-vision deficiencies (red-green and blue-yellow), taken
// in order and repeated after the last. Pure values, no GL.
#pragma once

#include <cstddef>

namespace graph {

struct PaletteColor {
  float r, g, b;
};

inline constexpr size_t kPaletteSize = 10;

// The colour of the k-th plot (k modulo kPaletteSize).
PaletteColor PlotColor(size_t k);

// The colour of a candle that closes above its opening; one that does not
// is drawn with red and green swapped.
PaletteColor CandleColor();

}  // namespace graph
