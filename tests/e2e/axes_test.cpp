// The red axes of the real viewer on a fresh view of a chart without plots:
// the visible range is -1 to 1 on both axes, so the x axis runs along the
// bottom edge with its major tick for 0 at column 400, and the y axis along
// the left edge with its tick for 0 at row 300. Major ticks reach 0.02 of
// the height (x axis, 12 pixels) or width (y axis, 16 pixels) into the
// window, the minor ticks every 0.1 half as far.
#include <gtest/gtest.h>

#include <vector>

#include "e2e_fixture.h"
#include "status_assert.h"

namespace {

using e2e::Rgb;

constexpr Rgb kRed{255, 0, 0};

TEST(Axes, FreshViewPutsTheZeroTicksAtTheWindowMiddles) {
  e2e::ViewerRun run;
  ASSERT_TRUE(Ok(run.Start("../empty_chart.json")));
  ASSERT_TRUE(Ok(run.session().WaitForPixel(
      400, 597, [](Rgb pixel) { return e2e::Near(pixel, kRed); }, e2e::kStepTimeout)));
  auto image = run.session().Capture();
  ASSERT_TRUE(Ok(image));

  const std::vector<e2e::PixelCase> cases = {
      {"x tick for 0, near the bottom", 400, 597, kRed},
      {"x tick for 0, 9 px above the bottom", 400, 591, kRed},
      {"minor x tick for 0.1, near the bottom", 440, 597, kRed},
      {"minor x tick for 0.1 ends lower", 440, 591, e2e::kBlack},
      {"between the x ticks", 420, 597, e2e::kBlack},
      {"y tick for 0, near the left edge", 3, 300, kRed},
      {"y tick for 0, 12 px from the left edge", 12, 300, kRed},
      {"minor y tick for 0.1, near the left edge", 3, 270, kRed},
      {"minor y tick for 0.1 ends sooner", 12, 270, e2e::kBlack},
      {"between the y ticks", 3, 285, e2e::kBlack},
      {"x axis along the bottom row", 200, 599, kRed},
      {"y axis along the left column", 0, 150, kRed},
      {"inside the window", 200, 150, e2e::kBlack},
  };
  EXPECT_EQ(e2e::PixelMismatches(*image, cases), std::vector<std::string>{});

  // The major ticks reach 0.02 H up from the bottom and 0.02 W in from
  // the left; the base lines lie within these runs.
  EXPECT_NEAR(e2e::RunLength(*image, 400, 599, 0, -1, kRed), 12, 2);
  EXPECT_NEAR(e2e::RunLength(*image, 0, 300, 1, 0, kRed), 16, 2);

  auto output = run.Quit();
  ASSERT_TRUE(Ok(output));
  EXPECT_EQ(*output, "Exit OK\n");
}

}  // namespace
