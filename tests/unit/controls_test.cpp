// The input controls against a fake input source: what each key and button
// does to the view, when a click picks, and which asks are made in which
// order (with sticky keys every ask of a key consumes its sticky press).
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "graph/view/controls.h"

namespace {

using graph::ChartView;
using graph::MouseState;
using graph::NewChartView;
using graph::PickRequest;

// Each test sets the answers of a FakeInput, runs one or more iterations and then reads the view,
// the returned pick or the recorded asks. The fixture keeps one view and one MouseState across
// iterations, so a press, a hold and a release are separate calls that differ only in the input
// set before each. Loops over cases put in a fresh view for each case but keep the MouseState, so
// a button has to be released before the next case presses it. At this window size 40 pixels
// across are 0.1 clip units and 30 pixels down are 0.1.
constexpr int kDimx = 800;
constexpr int kDimy = 600;

// Answers from fixed states and records every ask: ('k', key), ('b',
// button) or ('c', 0) for the cursor.
class FakeInput : public graph::InputSource {
 public:
  std::set<int> keys;
  bool left = false;
  bool right = false;
  graph::CursorPosition cursor{0, 0};
  // Holds the asks of the latest iteration only when the test goes through Iterate, which clears
  // it; direct ApplyControls calls keep appending.
  std::vector<std::pair<char, int>> asks;

  bool KeyPressed(int key) override {
    asks.emplace_back('k', key);
    return keys.contains(key);
  }
  bool ButtonPressed(int button) override {
    asks.emplace_back('b', button);
    // Any button other than the left one gets the right button's state.
    return button == graph::kMouseButtonLeft ? left : right;
  }
  graph::CursorPosition Cursor() override {
    asks.emplace_back('c', 0);
    return cursor;
  }
};

// One frame loop iteration as far as the controls go, on an 800 x 600
// framebuffer; clears the recorded asks first.
class ControlsTest : public ::testing::Test {
 protected:
  // ApplyControls comes first because it compares the buttons with the state EndIteration stored
  // last time. Without EndIteration a held button would look newly pressed each time.
  std::optional<PickRequest> Iterate() {
    input.asks.clear();
    auto pick = graph::ApplyControls(input, kDimx, kDimy, view, mouse);
    graph::EndIteration(mouse);
    return pick;
  }
  int ControlAsks() const {
    int count = 0;
    for (auto [kind, code] : input.asks) count += kind == 'k' && code == graph::kKeyLeftControl;
    return count;
  }
  // Where the chart origin is drawn, in clip coordinates.
  graph::Vec3 OriginOnScreen() const {
    // The origin has zero coordinates, so only the transform's translation elements 12 to 14 are
    // left of the product.
    const graph::Transform m = view.GraphXfrm();
    return graph::Vec3{m[12], m[13], m[14]};
  }

  FakeInput input;
  ChartView view = NewChartView();
  MouseState mouse;
};

TEST_F(ControlsTest, EachKeyIsAskedOnceInTableOrderThenTheButtons) {
  // The codes are written as numbers, so a changed key constant fails here too. No cursor ask
  // appears because no button is down.
  const std::vector<std::pair<char, int>> expected = {
      {'k', 87}, {'k', 83}, {'k', 65}, {'k', 68}, {'k', 265}, {'k', 264},
      {'k', 263}, {'k', 262}, {'k', 321}, {'b', 0}, {'b', 1},
  };
  Iterate();
  EXPECT_EQ(input.asks, expected);
  // With every key held, opposites included, the asks must stay the same: no key's answer may cut
  // short the asks after it.
  input.keys = {87, 83, 65, 68, 265, 264, 263, 262, 321};
  Iterate();
  EXPECT_EQ(input.asks, expected);
}

TEST_F(ControlsTest, KeyActions) {
  struct Case {
    int key;
    float originx, originy;  // where the chart origin is drawn afterwards
    float scale;             // all three scales afterwards
    float roty;
  };
  const Case cases[] = {
      {graph::kKeyW, 0, -0.003f, 1, 0},         {graph::kKeyS, 0, 0.003f, 1, 0},
      {graph::kKeyA, 0.003f, 0, 1, 0},          {graph::kKeyD, -0.003f, 0, 1, 0},
      {graph::kKeyUp, 0, 0, 1.01f, 0},          {graph::kKeyDown, 0, 0, 0.990099f, 0},
      {graph::kKeyLeft, 0, 0, 1, 0.1f},         {graph::kKeyRight, 0, 0, 1, -0.1f},
  };
  // Every case starts from a fresh view, so its numbers are the effect of a single iteration and
  // can be compared exactly.
  for (const Case& c : cases) {
    view = NewChartView();
    input.keys = {c.key};
    Iterate();
    const graph::Vec3 origin = OriginOnScreen();
    EXPECT_EQ(origin.x, c.originx) << "key " << c.key;
    EXPECT_EQ(origin.y, c.originy) << "key " << c.key;
    EXPECT_EQ(origin.z, 0.0f) << "key " << c.key;
    EXPECT_EQ(view.scalex, c.scale) << "key " << c.key;
    EXPECT_EQ(view.scaley, c.scale) << "key " << c.key;
    EXPECT_EQ(view.scalez, c.scale) << "key " << c.key;
    EXPECT_EQ(view.roty, c.roty) << "key " << c.key;
    EXPECT_EQ(view.rotupdown, 0.0f) << "key " << c.key;
  }
}

TEST_F(ControlsTest, DownUndoesUpUpToRounding) {
  input.keys = {graph::kKeyUp};
  Iterate();
  input.keys = {graph::kKeyDown};
  Iterate();
  // 1.01 times 0.990099 is just under 1, hence the tolerance.
  EXPECT_NEAR(view.scalex, 1.0f, 1e-6f);
}

TEST_F(ControlsTest, Keypad1ResetsTheAnglesOnly) {
  // Every field gets a value a fresh view doesn't have, so a reset that reached too far would
  // show.
  view.translatex = 0.5f;
  view.translatey = -2;
  view.translatez = 3;
  view.scalex = 2;
  view.scaley = 4;
  view.scalez = 0.5f;
  view.roty = 7;
  view.rotupdown = -1.2f;
  const ChartView before = view;
  input.keys = {graph::kKeyKeypad1};
  Iterate();
  EXPECT_EQ(view.roty, 0.0f);
  EXPECT_EQ(view.rotupdown, 0.0f);
  EXPECT_EQ(view.translatex, before.translatex);
  EXPECT_EQ(view.translatey, before.translatey);
  EXPECT_EQ(view.translatez, before.translatez);
  EXPECT_EQ(view.scalex, before.scalex);
  EXPECT_EQ(view.scaley, before.scaley);
  EXPECT_EQ(view.scalez, before.scalez);
}

TEST_F(ControlsTest, ClickWithoutMotionPicksAtThePressPosition) {
  input.left = true;
  input.cursor = {123.75, 456.25};
  EXPECT_FALSE(Iterate());
  // Were this movement panned, translatex would no longer be 0; were it read for the pick, x would
  // be 300.
  input.cursor = {300, 20};  // the release reads no cursor and does not pan
  input.left = false;
  const auto pick = Iterate();
  ASSERT_TRUE(pick);
  EXPECT_EQ(pick->x, 123.75);
  EXPECT_EQ(pick->y, 456.25);
  EXPECT_EQ(view.translatex, 0.0f);
  EXPECT_EQ(view.translatey, 0.0f);
  EXPECT_FALSE(Iterate()) << "one pick per release";
}

TEST_F(ControlsTest, HeldWithoutMotionStillPicks) {
  input.left = true;
  input.cursor = {50, 60};
  Iterate();
  Iterate();
  Iterate();
  input.left = false;
  const auto pick = Iterate();
  ASSERT_TRUE(pick);
  EXPECT_EQ(pick->x, 50);
  EXPECT_EQ(pick->y, 60);
}

TEST_F(ControlsTest, DragBackToTheStartDoesNotPick) {
  input.left = true;
  input.cursor = {100, 200};
  Iterate();
  // One pixel is enough to count as movement, and coming back doesn't undo that.
  input.cursor = {100, 201};
  Iterate();
  input.cursor = {100, 200};
  Iterate();
  input.left = false;
  EXPECT_FALSE(Iterate());
  // Two opposite pans may leave a rounding remainder, so this is not compared exactly.
  EXPECT_NEAR(OriginOnScreen().y, 0.0f, 1e-6f);

  input.left = true;  // the next press starts clean
  Iterate();
  input.left = false;
  EXPECT_TRUE(Iterate());
}

TEST_F(ControlsTest, LeftDragMovesTheChartWithTheCursor) {
  input.left = true;
  input.cursor = {100, 100};
  Iterate();
  input.cursor = {140, 10};  // 40 pixels right (0.1 clip units), 90 up (0.3)
  Iterate();
  const graph::Vec3 origin = OriginOnScreen();
  // Cursor y grows downwards and clip y upwards, so going from 100 to 10 raises the origin by 90 /
  // 600 * 2 = 0.3.
  EXPECT_FLOAT_EQ(origin.x, 40.0f / kDimx * 2);
  EXPECT_FLOAT_EQ(origin.y, 90.0f / kDimy * 2);
}

TEST_F(ControlsTest, RightDragStretchesOrTurns) {
  struct Case {
    double dx, dy;  // cursor movement in pixels, y downwards
    bool control;
    float scalex, scaley, roty, rotupdown;
  };
  // A stretch adds three times the clip movement to the factor: 80 pixels are 0.2, giving 1.6, and
  // -200 are -0.5, giving -0.5. With Control the clip movement itself is added to the angle, with
  // y counted downwards, so 90 pixels down give 0.3.
  const Case cases[] = {
      {80, 0, false, 1.6f, 1, 0, 0},       // right stretches x
      {0, -60, false, 1, 1.6f, 0, 0},      // up stretches y
      {-200, 0, false, -0.5f, 1, 0, 0},    // far left mirrors the chart
      {80, 0, true, 1, 1, 0.2f, 0},        // Control: right turns about y
      {0, 90, true, 1, 1, 0, 0.3f},        // down raises
      {-40, -90, true, 1, 1, -0.1f, -0.3f},
  };
  for (const Case& c : cases) {
    view = NewChartView();
    input.keys = c.control ? std::set<int>{graph::kKeyLeftControl} : std::set<int>{};
    input.right = true;
    input.cursor = {400, 300};
    Iterate();
    input.cursor = {400 + c.dx, 300 + c.dy};
    Iterate();
    EXPECT_FLOAT_EQ(view.scalex, c.scalex) << c.dx << " " << c.dy << " " << c.control;
    EXPECT_FLOAT_EQ(view.scaley, c.scaley) << c.dx << " " << c.dy << " " << c.control;
    EXPECT_EQ(view.scalez, 1.0f);
    EXPECT_FLOAT_EQ(view.roty, c.roty) << c.dx << " " << c.dy << " " << c.control;
    EXPECT_FLOAT_EQ(view.rotupdown, c.rotupdown) << c.dx << " " << c.dy << " " << c.control;
    // The release lets the next case start with a new press, which takes its own reference
    // position.
    input.right = false;
    Iterate();
  }
}

TEST_F(ControlsTest, MotionlessRightHoldOnATurnedViewKeepsStretchingX) {
  view.roty = 0.5f;
  input.right = true;
  input.cursor = {400, 300};
  Iterate();
  // The press leaves scalex at 1; each later motionless iteration multiplies it, reaching about
  // 1.686 after four. The tolerance grows with the expected value.
  float expected = 1;
  for (int i = 0; i < 4; ++i) {
    Iterate();
    expected *= 1.1395f;
    EXPECT_NEAR(view.scalex, expected, 1e-3f * expected) << "iteration " << i;
    EXPECT_EQ(view.scaley, 1.0f);
  }
}

TEST_F(ControlsTest, ReleaseAppliesTheRightButtonsLastMovementButNotTheLefts) {
  input.right = true;
  input.cursor = {400, 300};
  Iterate();
  input.right = false;
  input.cursor = {480, 300};
  Iterate();
  EXPECT_FLOAT_EQ(view.scalex, 1.6f);

  // Only the view is replaced; the right button is already up in the MouseState, so just the left
  // button acts from here.
  view = NewChartView();
  input.left = true;
  input.cursor = {400, 300};
  Iterate();
  input.left = false;
  input.cursor = {480, 300};
  EXPECT_TRUE(Iterate());
  EXPECT_EQ(OriginOnScreen().x, 0.0f);
}

TEST_F(ControlsTest, WithBothButtonsHeldTheLeftPanTakesTheMovement) {
  input.left = true;
  input.right = true;
  input.cursor = {400, 300};
  Iterate();
  input.cursor = {480, 300};
  Iterate();
  EXPECT_FLOAT_EQ(OriginOnScreen().x, 0.2f);
  EXPECT_EQ(view.scalex, 1.0f);
  EXPECT_EQ(view.scaley, 1.0f);
}

TEST_F(ControlsTest, LeftControlIsAskedOnlyWhileTheRightButtonIsHeldOrReleased) {
  input.keys = {graph::kKeyLeftControl};
  const bool right_states[] = {false, true, true, true, false, false};
  // The press iteration asks nothing, the two holds and the release ask once each, and the
  // iteration after the release is quiet again.
  const int expected_asks[] = {0, 0, 1, 1, 1, 0};
  for (int i = 0; i < 6; ++i) {
    input.right = right_states[i];
    Iterate();
    EXPECT_EQ(ControlAsks(), expected_asks[i]) << "iteration " << i;
    if (expected_asks[i]) {
      // Control comes after all other asks of the iteration, cursor included.
      EXPECT_EQ(input.asks.back(), std::make_pair('k', graph::kKeyLeftControl));
    }
  }
}

TEST_F(ControlsTest, WithoutEndIterationEveryPressCountsAsNew) {
  input.left = true;
  input.cursor = {10, 10};
  graph::ApplyControls(input, kDimx, kDimy, view, mouse);
  input.cursor = {90, 10};
  graph::ApplyControls(input, kDimx, kDimy, view, mouse);
  // The second call is taken as another press, so it moves the reference to 90 instead of panning
  // by 80 pixels.
  EXPECT_EQ(OriginOnScreen().x, 0.0f);
  graph::EndIteration(mouse);
  input.cursor = {130, 10};
  graph::ApplyControls(input, kDimx, kDimy, view, mouse);
  // Only the 40 pixels from 90 to 130 count; measured from the first press at 10 it would be 0.3.
  EXPECT_FLOAT_EQ(OriginOnScreen().x, 0.1f);
}

}  // namespace
