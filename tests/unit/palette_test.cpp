// The palette of charts made from data files: every two colours stay apart
// on the black background in normal vision and in simulated colour-vision
// deficiencies, and none is too dark to see on black.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "graph/data/palette.h"

namespace {

using Vec = std::array<double, 3>;
using Matrix = std::array<Vec, 3>;

double Linear(double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }

// CIELAB (D65) of linear RGB.
Vec Lab(const Vec& rgb) {
  double x = (0.4124 * rgb[0] + 0.3576 * rgb[1] + 0.1805 * rgb[2]) / 0.95047;
  double y = 0.2126 * rgb[0] + 0.7152 * rgb[1] + 0.0722 * rgb[2];
  double z = (0.0193 * rgb[0] + 0.1192 * rgb[1] + 0.9505 * rgb[2]) / 1.08883;
  auto f = [](double t) { return t > 0.008856 ? std::cbrt(t) : 7.787 * t + 16.0 / 116; };
  return {116 * f(y) - 16, 500 * (f(x) - f(y)), 200 * (f(y) - f(z))};
}

// How a colour looks with a deficiency of full severity (a published
// simulation on linear RGB).
Vec Seen(const graph::PaletteColor& color, const Matrix& m) {
  Vec linear{Linear(color.r), Linear(color.g), Linear(color.b)};
  Vec out{};
  for (int i = 0; i < 3; ++i)
    out[i] = std::clamp(m[i][0] * linear[0] + m[i][1] * linear[1] + m[i][2] * linear[2], 0.0, 1.0);
  return Lab(out);
}

TEST(Palette, TenColoursApartInEveryVisionAndBrightOnBlack) {
  const struct {
    const char* vision;
    Matrix m;
  } visions[] = {
      {"normal", {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}},
      {"protan", {{{0.152286, 1.052583, -0.204868}, {0.114503, 0.786281, 0.099216}, {-0.003882, -0.048116, 1.051998}}}},
      {"deutan", {{{0.367322, 0.860646, -0.227968}, {0.280085, 0.672501, 0.047413}, {-0.011820, 0.042940, 0.968881}}}},
      {"tritan", {{{1.255528, -0.076749, -0.178779}, {-0.078411, 0.930809, 0.147602}, {0.004733, 0.691367, 0.303900}}}},
  };
  ASSERT_GE(graph::kPaletteSize, 10u);
  for (const auto& vision : visions) {
    for (size_t i = 0; i < graph::kPaletteSize; ++i) {
      Vec a = Seen(graph::PlotColor(i), vision.m);
      EXPECT_GE(a[0], 40) << vision.vision << ": colour " << i << " is too dark on black";
      for (size_t j = i + 1; j < graph::kPaletteSize; ++j) {
        Vec b = Seen(graph::PlotColor(j), vision.m);
        double distance = std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]);
        EXPECT_GE(distance, 15) << vision.vision << ": colours " << i << " and " << j;
      }
    }
  }
  // The palette repeats after its last colour.
  EXPECT_EQ(graph::PlotColor(graph::kPaletteSize).r, graph::PlotColor(0).r);
}

}  // namespace
