// Box zoom, zoom at the cursor, and back and forward, on the real viewer
// with real X input.
//
// navigation.json draws a green square of 16 x 12 pixels at chart
// (0.5, 0.5), window (600, 150) on a fresh view, and a blue one at chart
// (-0.5, 0), window (200, 300).
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e_fixture.h"
#include "status_assert.h"

namespace {

using e2e::Box;
using e2e::kStepTimeout;

constexpr e2e::Rgb kGreen{0, 255, 0};
constexpr e2e::Rgb kBlue{0, 0, 255};
constexpr e2e::Rgb kWhite{255, 255, 255};
constexpr double kTolerance = 1.5;
constexpr int kSettleFrames = 4;

class Navigation : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Ok(run_.Start("navigation.json")));
    ASSERT_TRUE(Ok(run_.WaitForCentre(kGreen, 600, 150, kTolerance, kStepTimeout)));
    ASSERT_TRUE(Ok(run_.WaitForCentre(kBlue, 200, 300, kTolerance, kStepTimeout)));
  }

  // Waits until the window shows exactly the pixels of `image`.
  korvo::Status WaitForSame(const e2e::Image& image, const std::string& what) {
    auto same = run_.WaitForImage([&](const e2e::Image& now) { return now.pixels == image.pixels; }, what,
                                  kStepTimeout);
    if (!same) return std::unexpected(same.error());
    return {};
  }

  korvo::Status Backspace(bool shift) {
    auto& session = run_.session();
    if (shift) {
      if (auto pressed = session.PressKey(XK_Shift_L); !pressed) return pressed;
    }
    if (auto tapped = session.TapKey(XK_BackSpace); !tapped) return tapped;
    if (shift) return session.ReleaseKey(XK_Shift_L);
    return {};
  }

  e2e::ViewerRun run_;
};

// A Shift drag from window (100, 150) to (600, 450) spans chart x -0.75 to
// 0.5 and y -0.5 to 0.5, a box of another aspect than the window's. After
// it the green square's centre sits on the window's top right corner, its
// inner quarter showing (8 x 6 pixels), and the blue square's at window
// (160, 300): the box's x range across the window, its y range up it.
// (The bottom and left edges carry the axes.) Backspace shows the first
// view again, pixel for pixel, and Shift + Backspace the zoomed one.
TEST_F(Navigation, BoxZoomPutsTheBoxOnTheWindowAndBackspaceReturns) {
  auto& session = run_.session();
  auto start = session.Capture();
  ASSERT_TRUE(Ok(start));

  ASSERT_TRUE(Ok(session.PressKey(XK_Shift_L)));
  ASSERT_TRUE(Ok(session.Drag(e2e::kLeftButton, 100, 150, 600, 450, 3, kStepTimeout)));
  ASSERT_TRUE(Ok(session.ReleaseKey(XK_Shift_L)));
  auto blue = run_.WaitForCentre(kBlue, 160, 300, kTolerance, kStepTimeout);
  ASSERT_TRUE(Ok(blue));
  EXPECT_NEAR(blue->Width(), 16, 1) << e2e::Describe(*blue);
  EXPECT_NEAR(blue->Height(), 12, 1) << e2e::Describe(*blue);
  auto green = run_.BoxNow(kGreen);
  ASSERT_TRUE(Ok(green));
  EXPECT_EQ(green->right, 799) << e2e::Describe(*green);
  EXPECT_EQ(green->top, 0) << e2e::Describe(*green);
  EXPECT_NEAR(green->Width(), 8, 1) << e2e::Describe(*green);
  EXPECT_NEAR(green->Height(), 6, 1) << e2e::Describe(*green);
  ASSERT_TRUE(Ok(session.WaitFrames(kSettleFrames, kStepTimeout)));
  auto zoomed = session.Capture();
  ASSERT_TRUE(Ok(zoomed));

  ASSERT_TRUE(Ok(Backspace(false)));
  ASSERT_TRUE(Ok(WaitForSame(*start, "the view before the box zoom")));
  ASSERT_TRUE(Ok(Backspace(true)));
  ASSERT_TRUE(Ok(WaitForSame(*zoomed, "the box zoom again")));

  auto output = run_.Quit();
  ASSERT_TRUE(Ok(output));
  EXPECT_EQ(*output, "Exit OK\n");
}

// While a Shift drag is held its rectangle is outlined, white on the
// pixels of its edges and black just outside; Escape drops it, and the
// window shows the view as it was, also after the release. A Shift click
// without movement then picks as a plain click.
TEST_F(Navigation, EscapeCancelsTheOutlinedDragAndAShiftClickPicks) {
  auto& session = run_.session();
  auto start = session.Capture();
  ASSERT_TRUE(Ok(start));

  ASSERT_TRUE(Ok(session.PressKey(XK_Shift_L)));
  ASSERT_TRUE(Ok(session.MovePointer(300, 200)));
  ASSERT_TRUE(Ok(session.WaitFrames(3, kStepTimeout)));
  ASSERT_TRUE(Ok(session.PressButton(e2e::kLeftButton)));
  ASSERT_TRUE(Ok(session.WaitFrames(3, kStepTimeout)));
  ASSERT_TRUE(Ok(session.MovePointer(500, 400)));
  const std::vector<e2e::PixelCase> outline = {
      {"top edge", 400, 200, kWhite},    {"above it", 400, 199, e2e::kBlack},
      {"bottom edge", 400, 400, kWhite}, {"below it", 400, 401, e2e::kBlack},
      {"left edge", 300, 300, kWhite},   {"left of it", 299, 300, e2e::kBlack},
      {"right edge", 500, 300, kWhite},  {"right of it", 501, 300, e2e::kBlack},
      {"corner", 300, 200, kWhite},      {"inside", 400, 300, e2e::kBlack},
  };
  std::vector<std::string> mismatches;
  auto outlined = run_.WaitForImage(
      [&](const e2e::Image& image) {
        mismatches = e2e::PixelMismatches(image, outline);
        return mismatches.empty();
      },
      "the outline", kStepTimeout);
  ASSERT_TRUE(Ok(outlined)) << testing::PrintToString(mismatches);
  // The blue square inside the box is drawn as before.
  auto blue = run_.BoxNow(kBlue);
  ASSERT_TRUE(Ok(blue));
  EXPECT_NEAR(blue->CentreX(), 200, kTolerance);

  ASSERT_TRUE(Ok(session.TapKey(XK_Escape)));
  ASSERT_TRUE(Ok(WaitForSame(*start, "the view without the outline")));
  ASSERT_TRUE(Ok(session.MovePointer(550, 450)));
  ASSERT_TRUE(Ok(session.WaitFrames(kSettleFrames, kStepTimeout)));
  ASSERT_TRUE(Ok(session.ReleaseButton(e2e::kLeftButton)));
  ASSERT_TRUE(Ok(session.WaitFrames(kSettleFrames, kStepTimeout)));
  auto after = session.Capture();
  ASSERT_TRUE(Ok(after));
  EXPECT_TRUE(after->pixels == start->pixels);

  ASSERT_TRUE(Ok(session.Click(e2e::kLeftButton, 600, 150, kStepTimeout)));
  ASSERT_TRUE(Ok(session.viewer().WaitForLine("Green 0", kStepTimeout)));
  ASSERT_TRUE(Ok(session.ReleaseKey(XK_Shift_L)));
  auto output = run_.Quit();
  ASSERT_TRUE(Ok(output));
  EXPECT_EQ(*output, "Green 0\nExit OK\n");
}

struct WheelCase {
  const char* name;
  e2e::KeySymbol modifier;
  double bluex, bluey;  // where the blue square goes
};

// With the pointer on the green square, a step up with Shift zooms both
// axes by 1.1 about it, with Control x alone, with Alt y alone: the blue
// square moves, the green one stays under the pointer. Backspace after
// each takes the step back.
TEST_F(Navigation, ModifiedWheelKeepsThePointUnderThePointer) {
  auto& session = run_.session();
  const std::vector<WheelCase> cases = {
      {"Shift", XK_Shift_L, 160, 315},
      {"Control", XK_Control_L, 160, 300},
      {"Alt", XK_Alt_L, 200, 315},
  };
  ASSERT_TRUE(Ok(session.MovePointer(600, 150)));
  ASSERT_TRUE(Ok(session.WaitFrames(kSettleFrames, kStepTimeout)));
  for (const WheelCase& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(Ok(session.PressKey(c.modifier)));
    ASSERT_TRUE(Ok(session.Scroll(1)));
    ASSERT_TRUE(Ok(session.ReleaseKey(c.modifier)));
    ASSERT_TRUE(Ok(run_.WaitForCentre(kBlue, c.bluex, c.bluey, kTolerance, kStepTimeout)));
    auto green = run_.BoxNow(kGreen);
    ASSERT_TRUE(Ok(green));
    EXPECT_NEAR(green->CentreX(), 600, 0.5) << e2e::Describe(*green);
    EXPECT_NEAR(green->CentreY(), 150, 0.5) << e2e::Describe(*green);

    ASSERT_TRUE(Ok(Backspace(false)));
    ASSERT_TRUE(Ok(run_.WaitForCentre(kBlue, 200, 300, kTolerance, kStepTimeout)));
  }
  auto output = run_.Quit();
  ASSERT_TRUE(Ok(output));
  EXPECT_EQ(*output, "Exit OK\n");
}

// The start view of a View record is a jump: fit_range.json starts on
// x 1000 to 1250, y 140 to 160, where its cyan points are. Backspace shows
// the initial -1 to 1, far from every point; Shift + Backspace the start
// view again, pixel for pixel.
TEST(NavigationStart, BackspaceGoesFromTheViewRecordsRangeToTheInitialView) {
  constexpr e2e::Rgb kCyan{0, 255, 255};
  e2e::ViewerRun run;
  ASSERT_TRUE(Ok(run.Start("fit_range.json")));
  ASSERT_TRUE(Ok(run.WaitForBox(kCyan, [](const Box&) { return true; }, kStepTimeout)));
  auto& session = run.session();
  ASSERT_TRUE(Ok(session.WaitFrames(kSettleFrames, kStepTimeout)));
  auto start = session.Capture();
  ASSERT_TRUE(Ok(start));

  ASSERT_TRUE(Ok(session.TapKey(XK_BackSpace)));
  auto initial = run.WaitForImage([&](const e2e::Image& image) { return !e2e::FindColour(image, kCyan); },
                                  "no point", kStepTimeout);
  ASSERT_TRUE(Ok(initial));
  ASSERT_TRUE(Ok(session.PressKey(XK_Shift_R)));
  ASSERT_TRUE(Ok(session.TapKey(XK_BackSpace)));
  ASSERT_TRUE(Ok(session.ReleaseKey(XK_Shift_R)));
  auto again = run.WaitForImage([&](const e2e::Image& image) { return image.pixels == start->pixels; },
                                "the start view again", kStepTimeout);
  ASSERT_TRUE(Ok(again));
  auto output = run.Quit();
  ASSERT_TRUE(Ok(output));
  EXPECT_EQ(*output, "Exit OK\n");
}

}  // namespace
