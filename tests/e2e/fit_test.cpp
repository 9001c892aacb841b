// Fitting the view in the real viewer: F brings data that lies far outside
// -1..1 into the window with a margin of 5 % (40 pixels left and right, 30
// at the top and bottom), for scatter squares, lines and candles alike; a
// View record starts fitted or with a given range; F recovers the
// degenerate views that wheel, keys and stretches reach; the axes' guard
// line is said once each time the view becomes degenerate; and data of
// extreme ranges gets labelled axes and picks.
//
// far.csv holds five points from x 1000 to 1250 and y 140 to 160 (candles:
// lows down to 140, highs up to 160, bodies 4 wide, so x 998 to 1252);
// deep.csv three points from x -0.5 to 0.5 and y -0.5 to 0.5 at depths
// 1000000 to 1000020; extreme.csv three points on the diagonal per column,
// from -1e23, -1e30 and -3.4e38 through 0 to the positive value, and
// 1e-37, 1.05e-37, 1.1e-37 (clear of the subnormal numbers below about
// 1.2e-38, which the software driver reads as 0).
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "e2e_fixture.h"
#include "status_assert.h"

namespace {

using e2e::Box;
using e2e::Image;
using e2e::kStepTimeout;
using e2e::Rgb;

constexpr Rgb kCyan{0, 255, 255};
constexpr Rgb kYellow{255, 255, 0};
constexpr Rgb kMagenta{255, 0, 255};
constexpr Rgb kGreen{0, 255, 0};
constexpr Rgb kRed{255, 0, 0};
constexpr const char* kGuardLine = "x axis generation went wrong";

bool AllBlack(const Image& image) {
  for (const Rgb& pixel : image.pixels)
    if (!(pixel == e2e::kBlack)) return false;
  return true;
}

int Count(const std::string& text, const std::string& line) {
  int count = 0;
  for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++count;
  return count;
}

struct StyleCase {
  const char* chart;
  Rgb colour;
  int tolerance;  // pixels: candles get one more for their one-pixel minimum width
};

TEST(Fit, FKeyBringsFarDataToTheEdgesWithinTheMargin) {
  const std::vector<StyleCase> cases = {
      {"fit_scatter.json", kCyan, 1},
      {"fit_line.json", kCyan, 1},
      {"fit_candle.json", kYellow, 2},
      // Within -1..1 across and up, but a million deep: clipped until the
      // fit moves and scales the depth in as well.
      {"fit_depth.json", kMagenta, 1},
  };
  for (const StyleCase& c : cases) {
    SCOPED_TRACE(c.chart);
    e2e::ViewerRun run;
    ASSERT_TRUE(Ok(run.Start(c.chart)));
    // On the fresh view the data lies far beyond the window.
    EXPECT_FALSE(run.BoxNow(c.colour).has_value());

    ASSERT_TRUE(Ok(run.session().TapKey(XK_f)));
    auto box = run.WaitForBox(
        c.colour,
        [&](const Box& b) {
          return std::abs(b.left - 40) <= c.tolerance && std::abs(b.right - 759) <= c.tolerance &&
                 std::abs(b.top - 30) <= c.tolerance && std::abs(b.bottom - 569) <= c.tolerance;
        },
        kStepTimeout);
    EXPECT_TRUE(Ok(box));

    auto output = run.Quit();
    ASSERT_TRUE(Ok(output));
    EXPECT_EQ(*output, "Exit OK\n");
  }
}

// "Fit": true starts with the very picture the key gives.
TEST(Fit, ViewFitStartsAsTheKeyFits) {
  e2e::ViewerRun keyed;
  ASSERT_TRUE(Ok(keyed.Start("fit_line.json")));
  ASSERT_TRUE(Ok(keyed.session().TapKey(XK_f)));
  ASSERT_TRUE(Ok(keyed.WaitForBox(kCyan, [](const Box& b) { return b.left <= 41; }, kStepTimeout)));
  ASSERT_TRUE(Ok(keyed.session().WaitFrames(2, kStepTimeout)));
  auto byKey = keyed.session().Capture();
  ASSERT_TRUE(Ok(byKey));
  ASSERT_TRUE(Ok(keyed.Quit()));

  e2e::ViewerRun configured;
  ASSERT_TRUE(Ok(configured.Start("fit_line_fitted.json")));
  auto byRecord = configured.session().Capture();
  ASSERT_TRUE(Ok(byRecord));
  EXPECT_TRUE(byRecord->pixels == byKey->pixels);
  EXPECT_TRUE(FindColour(*byRecord, kCyan).has_value());
  auto output = configured.Quit();
  ASSERT_TRUE(Ok(output));
  EXPECT_EQ(*output, "Exit OK\n");
}

// XMin 1000 to XMax 1250 across the window, YMin 140 to YMax 160 up it:
// chart (1062.5, 155) at pixel (200, 150), (1125, 150) at the centre,
// (1187.5, 145) at (600, 450), and the first and last points on the
// bottom-left and top-right corners. Squares are 8 x 6 pixels.
TEST(Fit, ViewRangeStartsWithThatRangeAcrossTheWindow) {
  e2e::ViewerRun run;
  ASSERT_TRUE(Ok(run.Start("fit_range.json")));
  auto image = run.session().Capture();
  ASSERT_TRUE(Ok(image));
  const std::vector<e2e::PixelCase> cases = {
      {"(1062.5, 155)", 200, 150, kCyan},
      {"right of (1062.5, 155)", 206, 150, e2e::kBlack},
      {"below (1062.5, 155)", 200, 155, e2e::kBlack},
      {"(1125, 150)", 400, 300, kCyan},
      {"(1187.5, 145)", 600, 450, kCyan},
      {"left of (1187.5, 145)", 594, 450, e2e::kBlack},
      {"above (1187.5, 145)", 600, 445, e2e::kBlack},
      {"(1250, 160), top right corner", 798, 1, kCyan},
  };
  EXPECT_EQ(e2e::PixelMismatches(*image, cases), std::vector<std::string>{});
  ASSERT_TRUE(Ok(run.Quit()));
}

struct DegenerateCase {
  const char* name;
  const char* chart;
  std::function<korvo::Status(e2e::ViewerRun&)> reach;
};

// Each way into a view no other control restores: the window goes black
// (scales infinite or NaN draw neither plots nor axes), and F brings the
// marker back, fitted: the single point (0.5, 0.5) gets a range of 1
// around it and lands in the window's centre.
TEST(Fit, FRecoversEveryDegenerateView) {
  const std::vector<DegenerateCase> cases = {
      {"950 wheel steps up and back", "controls.json",
       [](e2e::ViewerRun& run) {
         // 1.1^950 overflows single precision: the scales become infinite
         // and stay so on the way back.
         if (auto up = run.session().Scroll(950); !up) return up;
         return run.session().Scroll(-950);
       }},
      {"Up held until the scales overflow", "degenerate_up.json",
       [](e2e::ViewerRun& run) {
         // The View range starts scalex at about 9.1e37; Up multiplies it
         // by 1.01 per frame, past the largest float after 133 frames.
         if (auto pressed = run.session().PressKey(XK_Up); !pressed) return pressed;
         auto black = run.WaitForImage(AllBlack, "a black window", e2e::kStepTimeout);
         if (auto released = run.session().ReleaseKey(XK_Up); !released) return released;
         return black ? korvo::Status{} : korvo::Status(korvo::Fail(black.error()));
       }},
      {"forty right-button swings", "controls.json",
       [](e2e::ViewerRun& run) {
         // Each swing of 133 pixels to the left multiplies scalex by
         // 1 - 3 * 0.3325 = 0.0025; once it has shrunk to 0 the next
         // stretch writes NaN.
         for (int i = 0; i < 40; ++i)
           if (auto swung = run.session().Drag(e2e::kRightButton, 600, 300, 467, 300, 1, kStepTimeout); !swung)
             return swung;
         return korvo::Status{};
       }},
  };
  for (const DegenerateCase& c : cases) {
    SCOPED_TRACE(c.name);
    e2e::ViewerRun run;
    ASSERT_TRUE(Ok(run.Start(c.chart)));
    ASSERT_TRUE(Ok(c.reach(run)));
    EXPECT_TRUE(Ok(run.WaitForImage(AllBlack, "a black window", kStepTimeout)));

    // Keypad 1 does not help: the turns were never the trouble.
    ASSERT_TRUE(Ok(run.session().TapKey(XK_KP_1)));
    ASSERT_TRUE(Ok(run.session().WaitFrames(3, kStepTimeout)));
    EXPECT_FALSE(run.BoxNow(kGreen).has_value());

    ASSERT_TRUE(Ok(run.session().TapKey(XK_f)));
    EXPECT_TRUE(Ok(run.WaitForCentre(kGreen, 400, 300, 1.5, kStepTimeout)));
    auto output = run.Quit();
    ASSERT_TRUE(Ok(output));
    EXPECT_LE(Count(*output, kGuardLine), 1) << *output;
  }
}

// The View range puts the axes where floats are 4 apart, so the minor
// ticks cannot advance and the guard trips in every frame: it is said
// once. Zooming further keeps the state: nothing more. F ends it; 200
// wheel steps later the steps near x 0.5 no longer advance either, and the
// line comes once more.
TEST(Fit, GuardLineOncePerChangeIntoTheDegenerateState) {
  e2e::ViewerRun run;
  ASSERT_TRUE(Ok(run.Start("axes_cut_short.json")));
  e2e::ChildProcess& viewer = run.session().viewer();
  ASSERT_TRUE(Ok(viewer.WaitForLine(kGuardLine, kStepTimeout)));
  ASSERT_TRUE(Ok(run.session().HoldKey(XK_Up, 10, kStepTimeout)));
  ASSERT_TRUE(Ok(run.session().WaitFrames(20, kStepTimeout)));
  EXPECT_EQ(Count(viewer.Output(), kGuardLine), 1) << viewer.Output();

  ASSERT_TRUE(Ok(run.session().TapKey(XK_f)));
  ASSERT_TRUE(Ok(run.WaitForCentre(kGreen, 400, 300, 1.5, kStepTimeout)));
  ASSERT_TRUE(Ok(run.session().WaitFrames(5, kStepTimeout)));
  EXPECT_EQ(Count(viewer.Output(), kGuardLine), 1) << viewer.Output();

  ASSERT_TRUE(Ok(run.session().Scroll(200)));
  ASSERT_TRUE(Ok(viewer.WaitForLine(kGuardLine, kStepTimeout)));
  ASSERT_TRUE(Ok(run.session().WaitFrames(20, kStepTimeout)));
  auto output = run.Quit();
  ASSERT_TRUE(Ok(output));
  EXPECT_EQ(*output, std::string(kGuardLine) + "\n" + kGuardLine + "\nExit OK\n");
}

// Red pixels in the band of the x axis' labels: above the major ticks
// (which end 12 rows above the bottom), clear of the y axis and its ticks.
int LabelInk(const Image& image) {
  int ink = 0;
  for (int y = 565; y <= 586; ++y)
    for (int x = 20; x < 780; ++x)
      if (e2e::Near(image.At(x, y), kRed)) ++ink;
  return ink;
}

struct ExtremeCase {
  const char* chart;
  bool pressF;   // fit by the key; otherwise the View range places the data
  int x, y;      // a point's pixel then
  const char* line;
};

// Data whose scales' product no matrix inverse takes, or wider than single
// precision can span, fitted by F or placed by a View range: the x axis is
// labelled, a click on a point prints its line, and the window keeps the
// chart. Data at +-3.4e38 shows its middle, the widest window the axes can
// step through; a range 1e-38 wide fills the window.
TEST(Fit, ExtremeRangesGetLabelledAxesAndPicks) {
  const std::vector<ExtremeCase> cases = {
      {"extreme_wide.json", true, 752, 36, "wide 2"},
      {"extreme_wider.json", true, 752, 36, "wider 2"},
      {"extreme_widest.json", true, 400, 300, "widest 1"},
      {"extreme_narrow.json", true, 752, 36, "narrow 2"},
      {"extreme_range.json", false, 720, 60, "wide 2"},
  };
  for (const ExtremeCase& c : cases) {
    SCOPED_TRACE(c.chart);
    e2e::ViewerRun run;
    ASSERT_TRUE(Ok(run.Start(c.chart)));
    if (c.pressF) {
      ASSERT_TRUE(Ok(run.session().TapKey(XK_f)));
    }
    ASSERT_TRUE(Ok(run.session().WaitForPixel(
        c.x, c.y, [](Rgb pixel) { return e2e::Near(pixel, kGreen); }, kStepTimeout)));
    auto labelled = run.WaitForImage([](const Image& image) { return LabelInk(image) > 8; }, "labels on the x axis",
                                     kStepTimeout);
    EXPECT_TRUE(Ok(labelled));

    ASSERT_TRUE(Ok(run.session().Click(e2e::kLeftButton, c.x, c.y, kStepTimeout)));
    EXPECT_TRUE(Ok(run.session().viewer().WaitForLine(c.line, kStepTimeout)));
    ASSERT_TRUE(Ok(run.session().WaitFrames(3, kStepTimeout)));
    auto after = run.session().Capture();
    ASSERT_TRUE(Ok(after));
    EXPECT_FALSE(AllBlack(*after));
    EXPECT_TRUE(e2e::Near(after->At(c.x, c.y), kGreen));
    EXPECT_GT(LabelInk(*after), 8);

    auto output = run.Quit();
    ASSERT_TRUE(Ok(output));
    EXPECT_EQ(*output, std::string(c.line) + "\nExit OK\n");
  }
}

}  // namespace
