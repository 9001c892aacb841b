// The colour-shift arithmetic against fixed inputs: the shifts were worked
// out apart from the viewer, by the described steps (π as 3.1416, phases
// 2.0944 and 4.1888, sines in double rounded to single, products in
// single), and are compared bit for bit.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>

#include "graph/draw/chart.h"

namespace {

TEST(ColorShift, FixedDrawsAndStrengthsGiveTheseBits) {
  const struct {
    double u;
    float strength;
    std::array<float, 3> shift;
  } cases[] = {
      {0.0, 1.0f, {0.0f, 0x1.bb675cp-1f, -0x1.bb6852p-1f}},
      // π as 3.1416, not the true π: the first phase is a little past a
      // quarter turn, the others off a half by different amounts.
      {0.25, 1.0f, {1.0f, -0x1.0000fap-1f, -0x1.fffcf2p-2f}},
      // Sines rounded to single before the product: a product in double
      // rounds differently for these three.
      {0.8765432109876543, 0.3f, {-0x1.ae3538p-3f, 0x1.297da4p-2f, -0x1.498eb0p-4f}},
      {0.999999999, 2.5f, {0x1.33ffbep-15f, 0x1.152p+1f, -0x1.1521cep+1f}},
      {0.123456789, 0.1f, {0x1.1ecf3ep-4f, 0x1.b75d0ap-6f, -0x1.8ca6bep-4f}},
      // A negative strength turns every shift round.
      {0.5, -0.7f, {0x1.591b42p-18f, 0x1.36619ep-1f, -0x1.3662f6p-1f}},
  };
  for (const auto& c : cases) {
    const std::array<float, 3> shift = graph::ColorShiftFor(c.u, c.strength);
    for (int k = 0; k < 3; ++k)
      EXPECT_EQ(std::bit_cast<uint32_t>(shift[k]), std::bit_cast<uint32_t>(c.shift[k]))
          << "u " << c.u << " strength " << c.strength << " channel " << k << ": " << shift[k] << " vs " << c.shift[k];
  }
}

// Strength 0 leaves every colour as it is, whatever the draw.
TEST(ColorShift, StrengthZeroShiftsNothing) {
  for (double u : {0.0, 0.3, 0.75, 0.999999999})
    for (float value : graph::ColorShiftFor(u, 0.0f)) EXPECT_EQ(value, 0.0f) << u;
}

}  // namespace
