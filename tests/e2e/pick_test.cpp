// Picking by click in the real viewer: the printed line, the isolation of
// the picked plot and its undoing, line segments, the first and last point
// of a plot, and the clicks that must not pick (background, a drag that
// returns to its start).
//
// pick.json has three plots of four points each, at window columns 200,
// 300, 500 and 600 on a fresh view:
//   A  scatter, row 150, green      B  scatter, row 300, blue
//   C  line through row 450, yellow (segment k-1 -> k carries point k)
// The scatter squares are 16 x 12 pixels (size 0.02). The pick looks at the
// row above the pixel under the cursor and its neighbours, so clicks on the
// line aim one row below it, at row 451.
#include <gtest/gtest.h>

#include <string>

#include "e2e_fixture.h"
#include "status_assert.h"

namespace {

using e2e::kLeftButton;
using e2e::kStepTimeout;
using e2e::Rgb;

constexpr Rgb kGreen{0, 255, 0};
constexpr Rgb kBlue{0, 0, 255};
constexpr Rgb kYellow{255, 255, 0};

struct Spot {
  int x, y;
};

// Points and segment middles, in window pixels.
constexpr Spot kA0{200, 150};
constexpr Spot kA3{600, 150};
constexpr Spot kB0{200, 300};
constexpr Spot kB2{500, 300};
constexpr Spot kCSegment1To2{400, 451};
constexpr Spot kCSegment2To3{550, 451};
constexpr Spot kCSegment0To1{250, 450};
constexpr Spot kBackground{700, 520};

class Picking : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(Ok(run_.Start("pick.json"))); }

  korvo::Status Click(Spot spot) { return run_.session().Click(kLeftButton, spot.x, spot.y, kStepTimeout); }

  // A click and the line it prints.
  void Pick(Spot spot, const std::string& line) {
    ASSERT_TRUE(Ok(Click(spot)));
    ASSERT_TRUE(Ok(run_.session().viewer().WaitForLine(line, kStepTimeout)));
  }

  void ExpectShown(Spot spot, Rgb colour) {
    EXPECT_TRUE(Ok(run_.session().WaitForPixel(
        spot.x, spot.y, [&](Rgb pixel) { return e2e::Near(pixel, colour); }, kStepTimeout)));
  }

  void ExpectHidden(Spot spot) {
    EXPECT_TRUE(Ok(run_.session().WaitForPixel(
        spot.x, spot.y, [](Rgb pixel) { return e2e::Near(pixel, e2e::kBlack); }, kStepTimeout)));
  }

  void ExpectAllShown() {
    ExpectShown(kA0, kGreen);
    ExpectShown(kB0, kBlue);
    ExpectShown(kCSegment0To1, kYellow);
  }

  e2e::ViewerRun run_;
};

TEST_F(Picking, PickIsolatesItsPlotAndAPickOnTheOnlyVisiblePlotShowsTheOthers) {
  ExpectAllShown();

  // B of three: B stays, A and C go.
  Pick(kB2, "B 2");
  ExpectHidden(kA0);
  ExpectHidden(kCSegment0To1);
  ExpectShown(kB0, kBlue);
  ExpectShown(kB2, kBlue);

  // The same plot again brings the others back.
  Pick(kB2, "B 2");
  ExpectAllShown();

  // A segment names its second end; then C alone is visible, and a pick on
  // it, here at its last point, shows the others again.
  Pick(kCSegment1To2, "C 2");
  ExpectHidden(kA0);
  ExpectHidden(kB0);
  ExpectShown(kCSegment0To1, kYellow);
  Pick(kCSegment2To3, "C 3");
  ExpectAllShown();

  // The first and the last point of a plot: offsets 0 and NumData - 1.
  Pick(kA0, "A 0");
  ExpectHidden(kB0);
  Pick(kA3, "A 3");
  ExpectAllShown();

  auto output = run_.Quit();
  ASSERT_TRUE(Ok(output));
  EXPECT_EQ(*output, "B 2\nB 2\nC 2\nC 3\nA 0\nA 3\nExit OK\n");
}

// Neither a click on the background nor a press on a point that drags away
// and comes back to release on it picks; a plain click on that same point
// afterwards does, so the spot itself is pickable.
TEST_F(Picking, BackgroundClickAndDragBackToTheStartPrintNothing) {
  ExpectAllShown();
  ASSERT_TRUE(Ok(Click(kBackground)));

  e2e::XSession& session = run_.session();
  ASSERT_TRUE(Ok(session.MovePointer(kB2.x, kB2.y)));
  ASSERT_TRUE(Ok(session.WaitFrames(3, kStepTimeout)));
  ASSERT_TRUE(Ok(session.PressButton(kLeftButton)));
  ASSERT_TRUE(Ok(session.WaitFrames(3, kStepTimeout)));
  ASSERT_TRUE(Ok(session.MovePointer(kB2.x + 40, kB2.y + 30)));
  ASSERT_TRUE(Ok(session.WaitFrames(3, kStepTimeout)));
  ASSERT_TRUE(Ok(session.MovePointer(kB2.x, kB2.y)));
  ASSERT_TRUE(Ok(session.WaitFrames(3, kStepTimeout)));
  ASSERT_TRUE(Ok(session.ReleaseButton(kLeftButton)));
  ASSERT_TRUE(Ok(session.WaitFrames(3, kStepTimeout)));

  // No plot was hidden, and the pan there and back left B2 in its place.
  ExpectAllShown();
  ExpectShown(kB2, kBlue);
  EXPECT_EQ(session.viewer().Output(), "");

  Pick(kB2, "B 2");
  auto output = run_.Quit();
  ASSERT_TRUE(Ok(output));
  EXPECT_EQ(*output, "B 2\nExit OK\n");
}

}  // namespace
