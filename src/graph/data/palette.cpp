// The palette: six hues of a set designed for colour-vision deficiencies,
// then white, and three more chosen to stay apart from those (at least 16
// CIELAB units between any two, in normal vision and in simulated protan,
// deutan and tritan vision), all bright enough for a black background. The
// dark blue of that set is left out: on black it is hard to see.
#include "graph/data/palette.h"

namespace graph {

namespace {

constexpr PaletteColor kPalette[kPaletteSize] = {
    {0x56 / 255.0f, 0xB4 / 255.0f, 0xE9 / 255.0f},  // sky blue
    {0xE6 / 255.0f, 0x9F / 255.0f, 0x00 / 255.0f},  // orange
    {0x00 / 255.0f, 0x9E / 255.0f, 0x73 / 255.0f},  // bluish green
    {0xF0 / 255.0f, 0xE4 / 255.0f, 0x42 / 255.0f},  // yellow
    {0xCC / 255.0f, 0x79 / 255.0f, 0xA7 / 255.0f},  // reddish purple
    {0xD5 / 255.0f, 0x5E / 255.0f, 0x00 / 255.0f},  // vermilion
    {1.0f, 1.0f, 1.0f},                             // white
    {0x33 / 255.0f, 0xFF / 255.0f, 0x99 / 255.0f},  // spring green
    {0x99 / 255.0f, 0x66 / 255.0f, 0xFF / 255.0f},  // violet
    {0x99 / 255.0f, 0xCC / 255.0f, 0x66 / 255.0f},  // light olive
};

}  // namespace

PaletteColor PlotColor(size_t k) { return kPalette[k % kPaletteSize]; }

// Bluish green rising; swapped, a purple falling: apart for every viewer.
PaletteColor CandleColor() { return {0.0f, 0.75f, 0.45f}; }

}  // namespace graph
