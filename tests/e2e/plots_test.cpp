// Plots on screen, read from the real viewer's window: the size of scatter
// squares, candle colours for rising and falling candles, which draw covers
// which, and a style name that no stage draws. One run on plots.json serves
// all checks; the frame is captured once and the run ended before they
// look at it.
//
// Where the fixture puts things (window pixels, fresh view):
//   Tiny    scatter, size "Zero", centre (200.5, 150.5), green
//   Big     scatter, size 0.05, chart (0.5, 0.5): [580, 619] x [135, 164], blue
//   Candles rising at x 160..240, falling at 560..640; bodies rows 270..360,
//           wicks 20 px wide rows 240..390; colours r 1, g 0.5, b 0.25
//   Stack   at window (400, 150): Under (scatter, last in the file, white),
//           Across (line along row 150, x 320..480, yellow) and Cover
//           (candle, first in the file, x 410..430, magenta)
//   First, Second  scatter squares overlapping at x 208..211, row 480
//   Lower   style "candle" (lower case) over [360, 440] x [390, 450]
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "e2e_fixture.h"
#include "status_assert.h"

namespace {

using e2e::Image;
using e2e::Rgb;

constexpr Rgb kGreen{0, 255, 0};
constexpr Rgb kBlue{0, 0, 255};
constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kYellow{255, 255, 0};
constexpr Rgb kMagenta{255, 0, 255};
constexpr Rgb kCyan{0, 255, 255};
constexpr Rgb kLavender{128, 128, 255};
constexpr Rgb kRising{255, 128, 64};
constexpr Rgb kFalling{128, 255, 64};

void ExpectPixels(const Image& image, const std::vector<e2e::PixelCase>& cases) {
  EXPECT_EQ(e2e::PixelMismatches(image, cases), std::vector<std::string>{});
}

class PlotsOnScreen : public testing::Test {
 protected:
  // Starts the viewer, waits until the last plot of the file is on screen,
  // takes one capture and ends the run.
  static void SetUpTestSuite() {
    e2e::ViewerRun run;
    auto failed = [](const korvo::Error& error) { start_error_ = error.text; };
    if (auto started = run.Start("plots.json"); !started) return failed(started.error());
    auto shown = run.session().WaitForPixel(
        390, 140, [](Rgb pixel) { return e2e::Near(pixel, kWhite); }, e2e::kStepTimeout);
    if (!shown) return failed(shown.error());
    auto image = run.session().Capture();
    if (!image) return failed(image.error());
    image_ = std::move(*image);
    auto output = run.Quit();
    if (!output) return failed(output.error());
    output_ = *output;
  }

  void SetUp() override {
    ASSERT_EQ(start_error_, "");
    ASSERT_TRUE(image_.has_value());
  }

  static inline std::optional<Image> image_;
  static inline std::optional<std::string> output_;
  static inline std::string start_error_;
};

// Every source, constant and plot of the fixture loads without a message.
TEST_F(PlotsOnScreen, RunPrintsOnlyExitOk) {
  ASSERT_TRUE(output_.has_value());
  EXPECT_EQ(*output_, "Exit OK\n");
}

// Size "Zero" still gives a square of 2/256 device units: 3.125 pixels of
// 800 across and 2.3 of 600 high.
TEST_F(PlotsOnScreen, ZeroSizePointIsAboutThreePixelsAcross) {
  std::optional<e2e::Box> box = e2e::FindColour(*image_, kGreen);
  ASSERT_TRUE(box.has_value());
  EXPECT_GE(box->Width(), 3) << e2e::Describe(*box);
  EXPECT_LE(box->Width(), 4) << e2e::Describe(*box);
  EXPECT_GE(box->Height(), 2) << e2e::Describe(*box);
  EXPECT_LE(box->Height(), 3) << e2e::Describe(*box);
  EXPECT_NEAR(box->CentreX(), 200.5, 1.0) << e2e::Describe(*box);
  EXPECT_NEAR(box->CentreY(), 150.5, 1.0) << e2e::Describe(*box);
}

// Size 0.05 is half the side in device units: 0.1 of the width (40 px) by
// 0.1 of the height (30 px), centred on the point.
TEST_F(PlotsOnScreen, SizedPointCoversItsSquare) {
  std::optional<e2e::Box> box = e2e::FindColour(*image_, kBlue);
  ASSERT_TRUE(box.has_value());
  EXPECT_NEAR(box->Width(), 40, 1) << e2e::Describe(*box);
  EXPECT_NEAR(box->Height(), 30, 1) << e2e::Describe(*box);
  EXPECT_NEAR(box->CentreX(), 600, 1.0) << e2e::Describe(*box);
  EXPECT_NEAR(box->CentreY(), 150, 1.0) << e2e::Describe(*box);
}

// A candle closing above its opening shows (r, g, b); one closing below
// shows (g, r, b), body and wick alike. The wick is a quarter of the body's
// width.
TEST_F(PlotsOnScreen, RisingCandleKeepsItsColoursFallingOneSwapsRedAndGreen) {
  ExpectPixels(*image_, {
                            {"rising body", 200, 320, kRising},
                            {"rising body, left part", 170, 300, kRising},
                            {"rising wick above the body", 200, 250, kRising},
                            {"beside the rising wick", 230, 250, e2e::kBlack},
                            {"falling body", 600, 320, kFalling},
                            {"falling body, right part", 630, 340, kFalling},
                            {"falling wick below the body", 600, 380, kFalling},
                            {"beside the falling wick", 570, 380, e2e::kBlack},
                        });
}

// Without depth testing the later draw wins: within a stage the later plot
// of the file, between stages lines over points and candles over both,
// even though the point plot Under comes last in the file.
TEST_F(PlotsOnScreen, LaterDrawsCoverEarlierOnes) {
  ExpectPixels(*image_, {
                            {"point alone", 390, 140, kWhite},
                            {"line over the point", 390, 150, kYellow},
                            {"line alone", 470, 150, kYellow},
                            {"candle over the line and the point", 420, 150, kMagenta},
                            {"candle over the point", 415, 140, kMagenta},
                            {"first plot alone", 195, 480, kCyan},
                            {"second plot over the first", 210, 480, kLavender},
                            {"second plot alone", 225, 480, kLavender},
                        });
}

// The style "candle" is not "Candle": no stage lists it, so neither a
// candle nor anything else appears where its point lies.
TEST_F(PlotsOnScreen, LowerCaseCandleStyleDrawsNothing) {
  int lit = 0;
  for (int y = 370; y <= 460; ++y) {
    for (int x = 340; x <= 460; ++x) {
      if (!e2e::Near(image_->At(x, y), e2e::kBlack)) ++lit;
    }
  }
  EXPECT_EQ(lit, 0);
}

// The axes set the line width to 2 and nothing sets it back, so from the
// second frame on line plots are 2 pixels wide. lines.json bends a blue
// line from (-0.9, -0.5) to (0.5, -0.5) to (0.5, 0.9): its edges fall on
// pixel boundaries, the horizontal part centred between rows 449 and 450,
// the vertical one between columns 599 and 600.
TEST(LinePlots, AreTwoPixelsWideFromTheSecondFrameOn) {
  e2e::ViewerRun run;
  ASSERT_TRUE(Ok(run.Start("lines.json")));
  ASSERT_TRUE(Ok(run.session().WaitForPixel(
      300, 450, [](Rgb pixel) { return e2e::Near(pixel, kBlue); }, e2e::kStepTimeout)));
  auto image = run.session().Capture();
  ASSERT_TRUE(Ok(image));
  auto blue = [&](int x, int y) { return e2e::Near(image->At(x, y), kBlue); };
  for (int x : {100, 300, 500}) {
    std::vector<int> rows;
    for (int y = 430; y <= 470; ++y)
      if (blue(x, y)) rows.push_back(y);
    EXPECT_EQ(rows, (std::vector<int>{449, 450})) << "column " << x;
  }
  for (int y : {100, 250, 400}) {
    std::vector<int> columns;
    for (int x = 580; x <= 620; ++x)
      if (blue(x, y)) columns.push_back(x);
    EXPECT_EQ(columns, (std::vector<int>{599, 600})) << "row " << y;
  }
  auto output = run.Quit();
  ASSERT_TRUE(Ok(output));
  EXPECT_EQ(*output, "Exit OK\n");
}

}  // namespace
