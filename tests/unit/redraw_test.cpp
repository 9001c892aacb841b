// Frames on demand: which iterations draw, and which may wait for events,
// with the controls driven by a fake window whose keys are sticky as GLFW's.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <vector>

#include "graph/view/controls.h"
#include "graph/view/redraw.h"

namespace {

using graph::ChartView;
using graph::DrawnFrame;
using graph::NewChartView;
using graph::RedrawReasons;

TEST(NeedsRedraw, EachReasonAloneAsksForAFrameAndNoneAsksForNone) {
  struct Case {
    const char* what;
    bool RedrawReasons::*reason;
  };
  const std::vector<Case> cases = {
      {"nothing drawn", &RedrawReasons::nothingdrawn}, {"view changed", &RedrawReasons::viewchanged},
      {"size changed", &RedrawReasons::sizechanged},   {"picked", &RedrawReasons::picked},
      {"repaint requested", &RedrawReasons::repaintrequested}, {"press keys", &RedrawReasons::presskeys},
      {"held", &RedrawReasons::held},
      {"values under the cursor changed", &RedrawReasons::hover},
      {"outline changed", &RedrawReasons::outlinechanged},
  };
  for (const Case& c : cases) {
    RedrawReasons reasons;
    reasons.*c.reason = true;
    EXPECT_TRUE(graph::NeedsRedraw(reasons)) << c.what;
  }
  EXPECT_FALSE(graph::NeedsRedraw(RedrawReasons{}));
}

TEST(CompareWithDrawn, TellsTheViewBitForBitAndTheSizeOnEachAxis) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  ChartView drawnview = NewChartView();
  drawnview.translatex = 0.25f;
  drawnview.scaley = nan;
  const DrawnFrame drawn{.any = true, .view = drawnview, .dimx = 800, .dimy = 600};

  struct Case {
    const char* what;
    float ChartView::*field;  // changed to `value`, or nothing
    float value;
    int dimx, dimy;
    bool viewchanged, sizechanged;
  };
  const std::vector<Case> cases = {
      {"the same view, NaN scale included", nullptr, 0, 800, 600, false, false},
      {"translatex one ulp up", &ChartView::translatex, std::nextafter(0.25f, 1.0f), 800, 600, true, false},
      {"scalez one ulp down", &ChartView::scalez, std::nextafter(1.0f, 0.0f), 800, 600, true, false},
      {"the NaN scale now a number", &ChartView::scaley, 1.0f, 800, 600, true, false},
      {"roty at -0", &ChartView::roty, -0.0f, 800, 600, true, false},
      {"one pixel wider", nullptr, 0, 801, 600, false, true},
      {"one pixel lower", nullptr, 0, 800, 599, false, true},
      {"width and height swapped", nullptr, 0, 600, 800, false, true},
  };
  for (const Case& c : cases) {
    ChartView view = drawnview;
    if (c.field) view.*c.field = c.value;
    RedrawReasons reasons;
    reasons.picked = true;
    graph::CompareWithDrawn(drawn, view, c.dimx, c.dimy, reasons);
    EXPECT_FALSE(reasons.nothingdrawn) << c.what;
    EXPECT_EQ(reasons.viewchanged, c.viewchanged) << c.what;
    EXPECT_EQ(reasons.sizechanged, c.sizechanged) << c.what;
    EXPECT_TRUE(reasons.picked) << c.what << ": other reasons are left as they are";
  }

  RedrawReasons first;
  graph::CompareWithDrawn(DrawnFrame{}, NewChartView(), 0, 0, first);
  EXPECT_TRUE(first.nothingdrawn);
}

// A window whose keys are sticky as GLFW makes them: a key released since
// the last ask still answers pressed once. Events arrive between
// iterations, as in the event poll.
class StickyWindow : public graph::InputSource {
 public:
  void Press(int key) { down_.insert(key), sticky_.insert(key); }
  void Release(int key) { down_.erase(key); }
  bool left = false;
  bool right = false;

  bool KeyPressed(int key) override {
    const bool pressed = down_.contains(key) || sticky_.contains(key);
    if (!down_.contains(key)) sticky_.erase(key);
    return pressed;
  }
  bool ButtonPressed(int button) override { return button == graph::kMouseButtonLeft ? left : right; }
  graph::CursorPosition Cursor() override { return {400, 300}; }

 private:
  std::set<int> down_, sticky_;
};

// The loop's decisions, without GL: controls, reasons, a frame when asked.
class FrameLoop : public testing::Test {
 protected:
  struct Iteration {
    bool drew;
    bool waits;  // for the next event, rather than polling
  };

  Iteration Iterate() {
    RedrawReasons reasons;
    recorder.Reset();
    reasons.picked = graph::ApplyControls(recorder, 800, 600, view, mouse).has_value();
    reasons.held = recorder.AnyPressed();
    graph::CompareWithDrawn(drawn, view, 800, 600, reasons);
    const bool drew = graph::NeedsRedraw(reasons);
    if (drew) drawn = {.any = true, .view = view, .dimx = 800, .dimy = 600};
    graph::EndIteration(mouse);
    return {drew, !reasons.held};
  }

  StickyWindow window;
  graph::HeldRecorder recorder{window};
  ChartView view = NewChartView();
  graph::MouseState mouse;
  DrawnFrame drawn;
};

TEST_F(FrameLoop, TheFirstIterationDrawsThenNothingUntilSomethingHappens) {
  Iteration first = Iterate();
  EXPECT_TRUE(first.drew);
  EXPECT_TRUE(first.waits);
  for (int i = 0; i < 3; ++i) {
    Iteration idle = Iterate();
    EXPECT_FALSE(idle.drew) << i;
    EXPECT_TRUE(idle.waits) << i;
  }
}

// Press and release of W delivered in one poll: W acts in exactly one
// iteration, which draws and polls; the next neither draws nor polls.
TEST_F(FrameLoop, ATapWithinOnePollActsInOneIterationThenTheLoopWaits) {
  Iterate();
  window.Press(graph::kKeyW);
  window.Release(graph::kKeyW);
  Iteration tap = Iterate();
  EXPECT_TRUE(tap.drew);
  EXPECT_FALSE(tap.waits);
  EXPECT_EQ(view.translatey, -0.003f);
  Iteration after = Iterate();
  EXPECT_FALSE(after.drew);
  EXPECT_TRUE(after.waits);
  EXPECT_EQ(view.translatey, -0.003f);
}

// Held Up: every iteration zooms, draws and polls, up to and including
// the first after the release; then the loop waits.
TEST_F(FrameLoop, AHeldKeyIteratesAtTheFrameRateUntilTheIterationAfterItsRelease) {
  Iterate();
  window.Press(graph::kKeyUp);
  for (int i = 0; i < 4; ++i) {
    Iteration held = Iterate();
    EXPECT_TRUE(held.drew && !held.waits) << i;
  }
  window.Release(graph::kKeyUp);
  Iteration last = Iterate();
  EXPECT_TRUE(last.drew && !last.waits);
  float zoom = 1;
  for (int i = 0; i < 5; ++i) zoom *= 1.01f;
  EXPECT_EQ(view.scalex, zoom);
  Iteration after = Iterate();
  EXPECT_FALSE(after.drew);
  EXPECT_TRUE(after.waits);
}

// A left button held still changes no view, yet the loop draws and polls
// while it is held (as every held control does); its release without
// movement picks, which draws once more, and then the loop waits.
TEST_F(FrameLoop, AClickDrawsWhileHeldAndOnceForItsPick) {
  Iterate();
  window.left = true;
  Iteration press = Iterate();
  Iteration hold = Iterate();
  EXPECT_TRUE(press.drew && !press.waits);
  EXPECT_TRUE(hold.drew && !hold.waits);
  window.left = false;
  Iteration release = Iterate();
  EXPECT_TRUE(release.drew);
  EXPECT_TRUE(release.waits);
  Iteration after = Iterate();
  EXPECT_FALSE(after.drew);
}

// Left Control is not a key of the table and is asked only while the right
// button is held: pressed alone it neither draws nor keeps the loop awake.
TEST_F(FrameLoop, LeftControlAloneKeepsTheLoopWaiting) {
  Iterate();
  window.Press(graph::kKeyLeftControl);
  Iteration control = Iterate();
  EXPECT_FALSE(control.drew);
  EXPECT_TRUE(control.waits);
}

}  // namespace
