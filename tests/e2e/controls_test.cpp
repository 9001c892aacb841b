// The view controls of the real viewer, watched through one marker point:
// the wheel, a left drag, the movement and zoom keys, a turn and its undoing
// by keypad 1, and Q at the end of every run.
//
// controls.json draws one green square of 16 x 12 pixels at chart
// (0.5, 0.5), window (600, 150) on a fresh view; the window centre is
// (400, 300). Key rates are per frame, so held keys are checked for the
// direction of the movement, not its amount.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "e2e_fixture.h"
#include "status_assert.h"

namespace {

using e2e::Box;
using e2e::kStepTimeout;

constexpr e2e::Rgb kGreen{0, 255, 0};
constexpr double kTolerance = 1.5;
// Frames a key is held, and frames waited after its release until the
// sticky press is used up and the view stands still.
constexpr int kHoldFrames = 6;
constexpr int kSettleFrames = 4;

class Controls : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Ok(run_.Start("controls.json")));
    ASSERT_TRUE(Ok(run_.WaitForCentre(kGreen, 600, 150, kTolerance, kStepTimeout)));
  }

  // Holds the key across frames and returns the marker once the view has
  // settled.
  korvo::Result<Box> AfterHolding(e2e::KeySymbol key) {
    if (auto held = run_.session().HoldKey(key, kHoldFrames, kStepTimeout); !held) {
      return std::unexpected(held.error());
    }
    if (auto settled = run_.session().WaitFrames(kSettleFrames, kStepTimeout); !settled) {
      return std::unexpected(settled.error());
    }
    return run_.BoxNow(kGreen);
  }

  void ExpectExitOkOnly() {
    auto output = run_.Quit();
    ASSERT_TRUE(Ok(output));
    EXPECT_EQ(*output, "Exit OK\n");
  }

  e2e::ViewerRun run_;
};

// One step up scales the chart by 1.1 about the window centre; the square
// keeps its size on screen. One step down undoes it.
TEST_F(Controls, WheelStepScalesByOnePointOneAboutTheCentre) {
  ASSERT_TRUE(Ok(run_.session().Scroll(1)));
  auto zoomed = run_.WaitForCentre(kGreen, 620, 135, kTolerance, kStepTimeout);
  ASSERT_TRUE(Ok(zoomed));
  EXPECT_NEAR(zoomed->Width(), 16, 1) << e2e::Describe(*zoomed);
  EXPECT_NEAR(zoomed->Height(), 12, 1) << e2e::Describe(*zoomed);

  ASSERT_TRUE(Ok(run_.session().Scroll(-1)));
  EXPECT_TRUE(Ok(run_.WaitForCentre(kGreen, 600, 150, kTolerance, kStepTimeout)));
  ExpectExitOkOnly();
}

// The chart follows the pointer: a drag of 60 pixels right and 30 up moves
// the marker by as much. The drag moves, so its release picks nothing.
TEST_F(Controls, LeftDragMovesTheChartByThePointersPixels) {
  ASSERT_TRUE(Ok(run_.session().Drag(e2e::kLeftButton, 300, 450, 360, 420, 3, kStepTimeout)));
  EXPECT_TRUE(Ok(run_.WaitForCentre(kGreen, 660, 120, kTolerance, kStepTimeout)));
  ExpectExitOkOnly();
}

struct KeyCase {
  const char* name;
  e2e::KeySymbol key;
  int x_sign, y_sign;  // expected direction in window pixels: +1, -1, 0
};

// W, S, A and D move the chart down, up, right and left; Up zooms in (the
// marker leaves the centre along its ray), Down zooms out.
TEST_F(Controls, KeysMoveAndZoomTheChart) {
  const std::vector<KeyCase> cases = {
      {"W moves down", XK_w, 0, +1},
      {"S moves up", XK_s, 0, -1},
      {"A moves right", XK_a, +1, 0},
      {"D moves left", XK_d, -1, 0},
      {"Up zooms in", XK_Up, +1, -1},
      {"Down zooms out", XK_Down, -1, +1},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto before = run_.BoxNow(kGreen);
    ASSERT_TRUE(Ok(before));
    auto after = AfterHolding(c.key);
    ASSERT_TRUE(Ok(after));
    double dx = after->CentreX() - before->CentreX();
    double dy = after->CentreY() - before->CentreY();
    const std::string moved = e2e::Describe(*before) + " -> " + e2e::Describe(*after);
    auto expect_direction = [&](double delta, int sign) {
      if (sign == 0) {
        EXPECT_LE(std::abs(delta), 1.0) << moved;
      } else {
        EXPECT_GE(delta * sign, 2.0) << moved;
      }
    };
    expect_direction(dx, c.x_sign);
    expect_direction(dy, c.y_sign);
  }
  ExpectExitOkOnly();
}

// Left turns the chart about its y axis, which draws the marker towards
// the vertical centre line; keypad 1 sets the angles back to 0 and the
// marker returns.
TEST_F(Controls, KeypadOneAfterLeftRestoresTheUnturnedView) {
  auto turned = AfterHolding(XK_Left);
  ASSERT_TRUE(Ok(turned));
  EXPECT_LE(turned->CentreX(), 597) << e2e::Describe(*turned);
  EXPECT_NEAR(turned->CentreY(), 150, kTolerance) << e2e::Describe(*turned);

  ASSERT_TRUE(Ok(run_.session().TapKey(XK_KP_1)));
  EXPECT_TRUE(Ok(run_.WaitForCentre(kGreen, 600, 150, kTolerance, kStepTimeout)));
  ExpectExitOkOnly();
}

// A resized window takes everything with it. The chart still spans the
// window (no aspect correction), so in 500 x 450 the marker at chart
// (0.5, 0.5) sits at (375, 112.5), 10 x 9 pixels; a left drag of 50 right
// and 30 up moves it by as many pixels (the drag divides by the new size),
// and a click on it picks it (the pick flips rows by the new height).
TEST_F(Controls, ResizedWindowCarriesTheViewTheDragAndThePick) {
  ASSERT_TRUE(Ok(run_.session().ResizeWindow(500, 450)));
  auto moved = run_.WaitForCentre(kGreen, 375, 112.5, kTolerance, kStepTimeout);
  ASSERT_TRUE(Ok(moved));
  EXPECT_NEAR(moved->Width(), 10, 1) << e2e::Describe(*moved);
  EXPECT_NEAR(moved->Height(), 9, 1) << e2e::Describe(*moved);

  ASSERT_TRUE(Ok(run_.session().Drag(e2e::kLeftButton, 250, 300, 300, 270, 2, kStepTimeout)));
  ASSERT_TRUE(Ok(run_.WaitForCentre(kGreen, 425, 82.5, kTolerance, kStepTimeout)));
  ASSERT_TRUE(Ok(run_.session().Click(e2e::kLeftButton, 425, 83, kStepTimeout)));
  ASSERT_TRUE(Ok(run_.session().viewer().WaitForLine("Marker 0", kStepTimeout)));
  auto output = run_.Quit();
  ASSERT_TRUE(Ok(output));
  EXPECT_EQ(*output, "Marker 0\nExit OK\n");
}

// Mouse buttons are not sticky: a click whose press and release arrive in
// one event poll is never seen pressed. On the marker it picks nothing;
// pressed on the marker and released 80 pixels away it pans nothing. A
// click held across frames on the same spot then picks, once.
TEST_F(Controls, ClickWithinOnePollNeitherPicksNorPans) {
  auto& session = run_.session();
  ASSERT_TRUE(Ok(session.MovePointer(600, 150)));
  ASSERT_TRUE(Ok(session.WaitFrames(kSettleFrames, kStepTimeout)));
  // A still viewer waits for events and would wake on the press alone; with
  // a key of the key table held it polls once per drawn frame, so a tap
  // sent at once meets its release in one poll. Keypad 1 leaves this
  // unturned view as it is.
  ASSERT_TRUE(Ok(session.PressKey(XK_KP_1)));
  ASSERT_TRUE(Ok(session.WaitFrames(kSettleFrames, kStepTimeout)));
  // Now and then the machine's load still splits a tap over two polls, and
  // that tap picks; it is tried again then, up to five times. With sticky
  // buttons every tap would pick.
  std::string picked;
  bool unseen = false;
  for (int attempt = 0; attempt < 5 && !unseen; ++attempt) {
    ASSERT_TRUE(Ok(session.TapButton(e2e::kLeftButton, 600, 150)));
    ASSERT_TRUE(Ok(session.WaitFrames(kSettleFrames, kStepTimeout)));
    unseen = session.viewer().Output() == picked;
    picked = session.viewer().Output();
  }
  EXPECT_TRUE(unseen) << picked;
  ASSERT_TRUE(Ok(session.TapButton(e2e::kLeftButton, 680, 110)));
  ASSERT_TRUE(Ok(session.WaitFrames(kSettleFrames, kStepTimeout)));
  ASSERT_TRUE(Ok(session.ReleaseKey(XK_KP_1)));
  ASSERT_TRUE(Ok(session.WaitFrames(kSettleFrames, kStepTimeout)));
  auto still = run_.BoxNow(kGreen);
  ASSERT_TRUE(Ok(still));
  EXPECT_NEAR(still->CentreX(), 600, kTolerance) << e2e::Describe(*still);
  EXPECT_NEAR(still->CentreY(), 150, kTolerance) << e2e::Describe(*still);
  EXPECT_EQ(session.viewer().Output(), picked);

  ASSERT_TRUE(Ok(session.Click(e2e::kLeftButton, 600, 150, kStepTimeout)));
  ASSERT_TRUE(Ok(session.viewer().WaitForLine("Marker 0", kStepTimeout)));
  auto output = run_.Quit();
  ASSERT_TRUE(Ok(output));
  EXPECT_EQ(*output, picked + "Marker 0\nExit OK\n");
}

// With sticky keys a release of Left Control that no ask has seen still
// answers pressed at the next ask, and Control is asked only while the
// right button is down. Held over a motionless right click and released
// after it, Control turns the next right drag, made without it. turn.json's
// marker stands at chart (0, 0.5, 1): a turn about y by b draws it
// sin(b) * 400 pixels right of the centre column, while a stretch along x
// leaves it where it is. Squares filling the window many times over make
// each frame long; each step below waits for a frame to end, and the viewer
// reads the pointer right after that, before the next step arrives. So the
// press comes in one iteration and the move of 200 pixels with the release
// in the next, the first that asks for Control: a turn by 0.5 radian, the
// marker at 400 + 400 sin 0.5 = 591.8. Now and then the machine's load
// lets the press and the release meet in one poll, or a held iteration
// slip in first (the view then stays unturned); the sequence is tried
// again then, up to ten times (on a machine busy with other work five
// tries have all missed). Without the sticky release no try turns.
TEST(StickyControl, LeftControlReleasedUnseenTurnsTheNextRightDrag) {
  e2e::ViewerRun run;
  ASSERT_TRUE(Ok(run.Start("turn.json")));
  ASSERT_TRUE(Ok(run.WaitForCentre(kGreen, 400, 150, kTolerance, kStepTimeout)));
  auto& session = run.session();
  korvo::Result<Box> marker = run.BoxNow(kGreen);
  for (int attempt = 0; attempt < 10 && marker && std::abs(marker->CentreX() - 591.8) > kTolerance; ++attempt) {
    ASSERT_TRUE(Ok(session.PressKey(XK_Control_L)));
    ASSERT_TRUE(Ok(session.Click(e2e::kRightButton, 400, 300, kStepTimeout)));
    ASSERT_TRUE(Ok(session.ReleaseKey(XK_Control_L)));
    ASSERT_TRUE(Ok(session.WaitFrames(kSettleFrames, kStepTimeout)));
    ASSERT_TRUE(Ok(run.WaitForCentre(kGreen, 400, 150, kTolerance, kStepTimeout)));

    ASSERT_TRUE(Ok(session.WaitFrames(1, kStepTimeout)));
    ASSERT_TRUE(Ok(session.PressButton(e2e::kRightButton)));
    ASSERT_TRUE(Ok(session.WaitFrames(1, kStepTimeout)));
    ASSERT_TRUE(Ok(session.MoveAndRelease(e2e::kRightButton, 600, 300)));
    ASSERT_TRUE(Ok(session.WaitFrames(kSettleFrames, kStepTimeout)));
    marker = run.BoxNow(kGreen);
  }
  ASSERT_TRUE(Ok(marker));
  EXPECT_NEAR(marker->CentreX(), 591.8, kTolerance) << e2e::Describe(*marker);
  EXPECT_NEAR(marker->CentreY(), 150, kTolerance) << e2e::Describe(*marker);

  ASSERT_TRUE(Ok(session.TapKey(XK_KP_1)));
  EXPECT_TRUE(Ok(run.WaitForCentre(kGreen, 400, 150, kTolerance, kStepTimeout)));
  auto output = run.Quit();
  ASSERT_TRUE(Ok(output));
  EXPECT_EQ(*output, "Exit OK\n");
}

}  // namespace
