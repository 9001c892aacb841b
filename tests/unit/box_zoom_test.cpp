// Box zoom: the view of a rectangle (its edges on the window's edges, the
// aspect following the rectangle, the cases that do nothing) and the drag
// that outlines it, seen through the left button the pan controls get.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "graph/view/box_zoom.h"
#include "graph/view/cursor_zoom.h"
#include "graph/view/redraw.h"

namespace {

using graph::BoxDrag;
using graph::BoxView;
using graph::ChartView;
using graph::CursorPosition;
using graph::ScreenBox;

constexpr int kDimx = 800;
constexpr int kDimy = 600;

uint32_t Bits(float value) { return std::bit_cast<uint32_t>(value); }

std::vector<ChartView> FlatViews() {
  ChartView moved = graph::NewChartView();
  moved.translatex = 0.37f;
  moved.translatey = -2.5f;
  moved.translatez = 4;
  moved.scalex = 3.25f;
  moved.scaley = 0.6f;
  moved.scalez = 0.125f;
  ChartView mirrored = moved;
  mirrored.scalex = -1.75f;
  ChartView far = graph::NewChartView();
  far.translatex = -100.0f;
  far.translatey = 250.0f;
  far.scalex = 4.0f;
  far.scaley = 0.02f;
  return {graph::NewChartView(), moved, mirrored, far};
}

// The box's four edges, as chart coordinates the view draws there.
struct ChartEdges {
  float left, right, top, bottom;
};
ChartEdges EdgesOf(const ChartView& view, const ScreenBox& box) {
  const float left = float(graph::CursorClipX(std::min(box.from.x, box.to.x), kDimx));
  const float right = float(graph::CursorClipX(std::max(box.from.x, box.to.x), kDimx));
  const float top = float(graph::CursorClipY(std::min(box.from.y, box.to.y), kDimy));
  const float bottom = float(graph::CursorClipY(std::max(box.from.y, box.to.y), kDimy));
  return {view.Clip2Chart(left, 0, 0).x, view.Clip2Chart(right, 0, 0).x, view.Clip2Chart(0, top, 0).y,
          view.Clip2Chart(0, bottom, 0).y};
}

// The window pixel coordinate (from the top left) where the view draws
// chart x (or y), in the transform's own single precision.
double WindowX(const ChartView& view, float x) {
  const graph::Transform m = view.GraphXfrm();
  return (double(m[0] * x + m[12]) + 1) / 2 * kDimx;
}
double WindowY(const ChartView& view, float y) {
  const graph::Transform m = view.GraphXfrm();
  return (1 - double(m[5] * y + m[13])) / 2 * kDimy;
}

// On a fresh view, the middle half of the window both ways is the range
// -0.5..0.5: scale 2, translation +0, exactly.
TEST(BoxView, TheMiddleHalfOfAFreshViewIsScaleTwoExactly) {
  const std::optional<ChartView> view = BoxView(graph::NewChartView(), ScreenBox{{200, 150}, {600, 450}}, kDimx, kDimy);
  ASSERT_TRUE(view);
  ChartView expected = graph::NewChartView();
  expected.scalex = 2;
  expected.scaley = 2;
  EXPECT_TRUE(graph::SameView(*view, expected));
}

// The window's x range goes to the box's x range and its y range to the
// box's, whatever the aspect: the chart points at the box's edges come to
// the window's edges (within a twentieth of a pixel), and z and the
// angles stay. The corner the drag
// starts at does not matter, and a box of the whole window changes
// nothing, bit for bit.
TEST(BoxView, TheBoxsEdgesComeToTheWindowsEdges) {
  const std::vector<ScreenBox> boxes = {
      {{200, 150}, {600, 450}},     // the window's aspect
      {{600, 100}, {700, 500}},     // tall and narrow
      {{10, 590}, {790, 580}},      // wide and low, dragged upwards
      {{-50.5, 20}, {100, 130.25}}, // reaching out of the window
  };
  for (const ChartView& start : FlatViews()) {
    for (const ScreenBox& box : boxes) {
      const std::optional<ChartView> view = BoxView(start, box, kDimx, kDimy);
      ASSERT_TRUE(view);
      const ChartEdges edges = EdgesOf(start, box);
      EXPECT_NEAR(WindowX(*view, edges.left), 0, 0.05);
      EXPECT_NEAR(WindowX(*view, edges.right), kDimx, 0.05);
      EXPECT_NEAR(WindowY(*view, edges.top), 0, 0.05);
      EXPECT_NEAR(WindowY(*view, edges.bottom), kDimy, 0.05);
      EXPECT_EQ(Bits(view->scalez), Bits(start.scalez));
      EXPECT_EQ(Bits(view->translatez), Bits(start.translatez));
      EXPECT_EQ(view->roty, 0);
      EXPECT_EQ(view->rotupdown, 0);

      const std::optional<ChartView> reversed = BoxView(start, ScreenBox{box.to, box.from}, kDimx, kDimy);
      ASSERT_TRUE(reversed);
      EXPECT_TRUE(graph::SameView(*reversed, *view));
    }
    const std::optional<ChartView> whole = BoxView(start, ScreenBox{{kDimx, 0}, {0, kDimy}}, kDimx, kDimy);
    ASSERT_TRUE(whole);
    EXPECT_TRUE(graph::SameView(*whole, start));
  }
}

// A box 400 x 100 pixels of the 800 x 600 window stretches x by 2 and y
// by 6: the aspect follows the box.
TEST(BoxView, TheAspectFollowsTheBox) {
  const std::optional<ChartView> view = BoxView(graph::NewChartView(), ScreenBox{{0, 0}, {400, 100}}, kDimx, kDimy);
  ASSERT_TRUE(view);
  EXPECT_EQ(view->scalex, 2);
  EXPECT_EQ(view->scaley, 6);
  EXPECT_EQ(view->translatex, 0.5f);
  EXPECT_FLOAT_EQ(view->translatey, -5.0f / 6);
}

TEST(BoxView, NothingForSmallBoxesTurnedViewsAndZoomsBeyondSinglePrecision) {
  ChartView turned = graph::NewChartView();
  turned.roty = 0.1f;
  ChartView tilted = graph::NewChartView();
  tilted.rotupdown = -0.1f;
  ChartView finest = graph::NewChartView();
  finest.scalex = std::numeric_limits<float>::max() / 4;
  struct Case {
    const char* name;
    ChartView view;
    ScreenBox box;
  };
  const std::vector<Case> cases = {
      {"2.9 pixels wide", graph::NewChartView(), {{100, 100}, {102.9, 300}}},
      {"2 pixels high", graph::NewChartView(), {{100, 300}, {300, 298}}},
      {"a point", graph::NewChartView(), {{100, 100}, {100, 100}}},
      {"turned", turned, {{100, 100}, {300, 300}}},
      {"tilted", tilted, {{100, 100}, {300, 300}}},
      {"beyond the largest scale", finest, {{100, 100}, {110, 300}}},
  };
  for (const Case& c : cases) EXPECT_FALSE(BoxView(c.view, c.box, kDimx, kDimy)) << c.name;
  // Three pixels each way is enough.
  EXPECT_TRUE(BoxView(graph::NewChartView(), ScreenBox{{100, 100}, {103, 103}}, kDimx, kDimy));
}

// ---- The drag ---------------------------------------------------------------

// Answers the cursor from a field and counts the asks.
class CursorInput : public graph::InputSource {
 public:
  CursorPosition cursor{0, 0};
  int cursorasks = 0;
  bool KeyPressed(int) override { return false; }
  bool ButtonPressed(int) override { return false; }
  CursorPosition Cursor() override {
    ++cursorasks;
    return cursor;
  }
};

// One iteration: the button state, whether a press would start a box, and
// the cursor; what the pan controls are to see of the button.
struct Step {
  bool pressed;
  bool startsbox;
  CursorPosition cursor;
  bool panseen;
};

std::vector<bool> Drive(BoxDrag& drag, CursorInput& input, const std::vector<Step>& steps) {
  std::vector<bool> seen;
  for (const Step& step : steps) {
    input.cursor = step.cursor;
    seen.push_back(drag.PanButton(step.pressed, step.startsbox, input));
  }
  return seen;
}

std::vector<bool> Expected(const std::vector<Step>& steps) {
  std::vector<bool> seen;
  for (const Step& step : steps) seen.push_back(step.panseen);
  return seen;
}

TEST(BoxDrag, ADragWithShiftOutlinesAndFinishesInAZoom) {
  BoxDrag drag;
  CursorInput input;
  const std::vector<Step> steps = {
      {true, true, {100, 50}, false},   // press: the box starts here
      {true, false, {150, 80}, false},  // held: Shift no longer matters
  };
  EXPECT_EQ(Drive(drag, input, steps), Expected(steps));
  ASSERT_TRUE(drag.Outline());
  EXPECT_EQ(*drag.Outline(), (ScreenBox{{100, 50}, {150, 80}}));
  EXPECT_FALSE(drag.TakeFinish());

  const std::vector<Step> release = {{false, true, {400, 400}, false}};
  EXPECT_EQ(Drive(drag, input, release), Expected(release));
  EXPECT_FALSE(drag.Outline());
  const std::optional<graph::BoxFinish> finish = drag.TakeFinish();
  ASSERT_TRUE(finish);
  ASSERT_TRUE(finish->zoom);
  // The box ends where the cursor was last seen held, not at the release.
  EXPECT_EQ(*finish->zoom, (ScreenBox{{100, 50}, {150, 80}}));
  EXPECT_FALSE(finish->pick);
  EXPECT_FALSE(drag.TakeFinish());
}

TEST(BoxDrag, AShiftClickWithoutMovementPicksAtThePress) {
  BoxDrag drag;
  CursorInput input;
  const std::vector<Step> steps = {
      {true, true, {321, 123}, false},
      {true, true, {321, 123}, false},
      {false, true, {321, 123}, false},
  };
  EXPECT_EQ(Drive(drag, input, steps), Expected(steps));
  const std::optional<graph::BoxFinish> finish = drag.TakeFinish();
  ASSERT_TRUE(finish);
  EXPECT_FALSE(finish->zoom);
  ASSERT_TRUE(finish->pick);
  EXPECT_EQ(finish->pick->x, 321);
  EXPECT_EQ(finish->pick->y, 123);
}

// A drag that came back to where it started has moved: it zooms (or, too
// small, does nothing) and does not pick, as a pan that comes back does
// not.
TEST(BoxDrag, ADragBackToItsStartStillCountsAsMoved) {
  BoxDrag drag;
  CursorInput input;
  Drive(drag, input, {{true, true, {10, 10}, false}, {true, true, {30, 40}, false}, {true, true, {10, 10}, false},
                    {false, true, {10, 10}, false}});
  const std::optional<graph::BoxFinish> finish = drag.TakeFinish();
  ASSERT_TRUE(finish);
  EXPECT_FALSE(finish->pick);
  ASSERT_TRUE(finish->zoom);
  EXPECT_FALSE(BoxView(graph::NewChartView(), *finish->zoom, kDimx, kDimy));
}

TEST(BoxDrag, EscapeDropsTheBoxUntilTheButtonIsReleased) {
  BoxDrag drag;
  CursorInput input;
  const std::vector<Step> before = {{true, true, {100, 50}, false}, {true, true, {300, 250}, false}};
  Drive(drag, input, before);
  drag.Cancel();
  EXPECT_FALSE(drag.Outline());
  const std::vector<Step> after = {
      {true, true, {350, 300}, false},   // still held: neither box nor pan
      {false, true, {350, 300}, false},  // released: nothing finishes
      {true, false, {200, 200}, true},   // the next press without Shift pans
      {true, true, {210, 200}, true},
      {false, true, {210, 200}, false},
  };
  EXPECT_EQ(Drive(drag, input, after), Expected(after));
  EXPECT_FALSE(drag.Outline());
  EXPECT_FALSE(drag.TakeFinish());
  // Escape with no box changes nothing.
  drag.Cancel();
  const std::vector<Step> plain = {{true, false, {5, 5}, true}, {false, false, {5, 5}, false}};
  EXPECT_EQ(Drive(drag, input, plain), Expected(plain));
}

// Shift pressed while a pan is under way does not turn it into a box, and
// without Shift the button and the cursor asks are the controls' own.
TEST(BoxDrag, WithoutShiftAtThePressTheButtonPassesThroughUnasked) {
  BoxDrag drag;
  CursorInput input;
  const std::vector<Step> steps = {
      {false, false, {0, 0}, false}, {true, false, {10, 10}, true}, {true, true, {20, 20}, true},
      {false, true, {20, 20}, false}, {false, true, {20, 20}, false},
  };
  EXPECT_EQ(Drive(drag, input, steps), Expected(steps));
  EXPECT_EQ(input.cursorasks, 0);
  EXPECT_FALSE(drag.Outline());
  EXPECT_FALSE(drag.TakeFinish());
}

}  // namespace
