// Navigation as the frame loop drives it: which moves of the view are one
// jump to go back from (a drag, a run of wheel steps or of held keys, a
// fit, a box zoom, the start view), Backspace and Shift + Backspace, the
// box zoom and Shift + click through the controls, Escape, and the plain
// controls untouched without the new keys.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "graph/view/fit.h"
#include "graph/view/navigation.h"
#include "graph/view/redraw.h"

namespace {

using graph::ChartView;
using graph::CursorPosition;
using graph::Navigation;
using graph::NavigationEvents;
using graph::PickRequest;
using namespace std::chrono_literals;

constexpr int kDimx = 800;
constexpr int kDimy = 600;

// Answers from fixed states and records every ask, as controls_test's.
class FakeInput : public graph::InputSource {
 public:
  std::set<int> keys;
  bool left = false;
  bool right = false;
  CursorPosition cursor{0, 0};
  std::vector<std::pair<char, int>> asks;

  bool KeyPressed(int key) override {
    asks.emplace_back('k', key);
    return keys.contains(key);
  }
  bool ButtonPressed(int button) override {
    asks.emplace_back('b', button);
    return button == graph::kMouseButtonLeft ? left : right;
  }
  CursorPosition Cursor() override {
    asks.emplace_back('c', 0);
    return cursor;
  }
};

ChartView Ranged() {
  return graph::RangeView(graph::ViewConfig{.Fit = false, .XMin = 0, .XMax = 10, .YMin = -5, .YMax = 5});
}

class NavigationTest : public ::testing::Test {
 protected:
  // One iteration of the frame loop as far as navigation goes; `fit`, if
  // given, stands for what F does to the view between the controls and
  // Settle.
  std::optional<PickRequest> Iterate(const std::optional<ChartView>& fit = std::nullopt) {
    now += 16ms;
    bool held = false;
    for (int key : input.keys) held = held || key != graph::kKeyLeftControl;
    held = held || input.left || input.right;
    auto pick = navigation.Controls(input, kDimx, kDimy, view, mouse, events, now);
    if (fit) view = *fit;
    navigation.Settle(view, held);
    graph::EndIteration(mouse);
    return pick;
  }
  void Key(int key, int action) { graph::NoteNavigationKey(events, key, action); }
  void Tap(int key) {
    Key(key, graph::kKeyActionPress);
    Key(key, graph::kKeyActionRelease);
  }
  void Wheel(double yoff, CursorPosition cursor = {400, 300}) {
    graph::NoteWheelStep(events, view, 0, yoff, cursor, kDimx, kDimy);
  }
  // Backspace (with Shift held: forward) handled in the next iteration.
  void Backspace(bool shift = false) {
    if (shift) Key(graph::kKeyLeftShift, graph::kKeyActionPress);
    Tap(graph::kKeyBackspace);
    if (shift) Key(graph::kKeyLeftShift, graph::kKeyActionRelease);
    Iterate();
  }
  // A left drag in steps of the cursor, pressed at the first and released
  // after the last, with Shift held throughout when `shift`.
  std::optional<PickRequest> Drag(const std::vector<CursorPosition>& path, bool shift) {
    if (shift) Key(graph::kKeyLeftShift, graph::kKeyActionPress);
    std::optional<PickRequest> pick;
    input.left = true;
    for (const CursorPosition& at : path) {
      input.cursor = at;
      if (auto picked = Iterate()) pick = picked;
    }
    input.left = false;
    if (auto picked = Iterate()) pick = picked;
    if (shift) Key(graph::kKeyLeftShift, graph::kKeyActionRelease);
    return pick;
  }

  std::chrono::steady_clock::time_point now{};
  FakeInput input;
  ChartView view = Ranged();
  graph::MouseState mouse;
  NavigationEvents events;
  Navigation navigation{view};
};

TEST_F(NavigationTest, TheStartViewIsAJumpFromTheFreshView) {
  EXPECT_EQ(navigation.history().BackCount(), 1u);
  Backspace();
  EXPECT_TRUE(graph::SameView(view, graph::NewChartView()));
  Backspace(true);
  EXPECT_TRUE(graph::SameView(view, Ranged()));
  // A start on the fresh view has nothing to go back to.
  EXPECT_EQ(Navigation(graph::NewChartView()).history().BackCount(), 0u);
}

// A drag is one jump however many iterations it spans, and so is a run of
// wheel steps; going back restores each view bit for bit.
TEST_F(NavigationTest, ADragAndARunOfWheelStepsAreOneJumpEach) {
  const ChartView start = view;
  Drag({{100, 100}, {120, 110}, {150, 130}, {170, 160}}, false);
  const ChartView dragged = view;
  ASSERT_FALSE(graph::SameView(dragged, start));
  for (int i = 0; i < 3; ++i) {
    Wheel(1, {600, 150});
    Iterate();
  }
  const ChartView wheeled = view;
  ASSERT_FALSE(graph::SameView(wheeled, dragged));

  Backspace();
  EXPECT_TRUE(graph::SameView(view, dragged));
  Backspace();
  EXPECT_TRUE(graph::SameView(view, start));
  Backspace(true);
  Backspace(true);
  EXPECT_TRUE(graph::SameView(view, wheeled));
}

// Wheel steps further apart than the pause are runs of their own.
TEST_F(NavigationTest, APauseEndsARunOfWheelSteps) {
  const ChartView start = view;
  Wheel(1);
  Iterate();
  const ChartView first = view;
  now += Navigation::kWheelPause;
  Wheel(1);
  Iterate();
  Backspace();
  EXPECT_TRUE(graph::SameView(view, first));
  Backspace();
  EXPECT_TRUE(graph::SameView(view, start));
}

// Keys held across iterations are one jump, ending in the first iteration
// nothing is held; a fit between the controls and Settle is one more.
TEST_F(NavigationTest, HeldKeysAndAFitAreJumps) {
  const ChartView start = view;
  input.keys = {graph::kKeyW, graph::kKeyUp};
  for (int i = 0; i < 5; ++i) Iterate();
  input.keys.clear();
  Iterate();
  const ChartView moved = view;
  Iterate(graph::NewChartView());
  EXPECT_EQ(navigation.history().BackCount(), 3u);
  Backspace();
  EXPECT_TRUE(graph::SameView(view, moved));
  Backspace();
  EXPECT_TRUE(graph::SameView(view, start));
}

// Backspace while a run is under way takes back the whole run.
TEST_F(NavigationTest, BackspaceDuringARunGoesToItsStart) {
  const ChartView start = view;
  Wheel(-1);
  Wheel(-1);
  Iterate();
  Backspace();
  EXPECT_TRUE(graph::SameView(view, start));
}

TEST_F(NavigationTest, ShiftDragZoomsToTheBoxAndBackspaceReturns) {
  const ChartView start = view;
  EXPECT_FALSE(Drag({{200, 150}, {400, 300}, {600, 450}}, true));
  const std::optional<ChartView> expected =
      graph::BoxView(start, graph::ScreenBox{{200, 150}, {600, 450}}, kDimx, kDimy);
  ASSERT_TRUE(expected);
  EXPECT_TRUE(graph::SameView(view, *expected));
  EXPECT_FALSE(navigation.Outline());
  Backspace();
  EXPECT_TRUE(graph::SameView(view, start));
}

TEST_F(NavigationTest, TheOutlineFollowsTheDragAndEscapeDropsIt) {
  const ChartView start = view;
  Key(graph::kKeyLeftShift, graph::kKeyActionPress);
  input.left = true;
  input.cursor = {100, 100};
  Iterate();
  input.cursor = {300, 200};
  Iterate();
  ASSERT_TRUE(navigation.Outline());
  EXPECT_EQ(*navigation.Outline(), (graph::ScreenBox{{100, 100}, {300, 200}}));
  Tap(graph::kKeyEscape);
  Iterate();
  EXPECT_FALSE(navigation.Outline());
  input.cursor = {350, 250};
  Iterate();
  input.left = false;
  EXPECT_FALSE(Iterate());
  EXPECT_TRUE(graph::SameView(view, start));
  EXPECT_EQ(navigation.history().BackCount(), 1u);
}

TEST_F(NavigationTest, AShiftClickPicksAsAClickDoes) {
  const ChartView start = view;
  const std::optional<PickRequest> shifted = Drag({{250, 175}, {250, 175}}, true);
  ASSERT_TRUE(shifted);
  EXPECT_EQ(shifted->x, 250);
  EXPECT_EQ(shifted->y, 175);
  const std::optional<PickRequest> plain = Drag({{250, 175}, {250, 175}}, false);
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->x, 250);
  EXPECT_EQ(plain->y, 175);
  EXPECT_TRUE(graph::SameView(view, start));
}

// In a turned view Shift is ignored: the drag pans.
TEST_F(NavigationTest, InATurnedViewAShiftDragPans) {
  view.roty = 0.3f;
  const ChartView start = view;
  Drag({{200, 150}, {300, 150}}, true);
  EXPECT_FALSE(graph::SameView(view, start));
  EXPECT_EQ(view.scalex, start.scalex);
  EXPECT_EQ(view.scaley, start.scaley);
}

// Without Shift, Backspace and Escape the controls see and do exactly what
// they do alone: the same asks in the same order, the same views bit for
// bit and the same picks, over presses, drags, clicks, keys and the wheel.
TEST_F(NavigationTest, WithoutTheNewKeysTheControlsActAsAlone) {
  FakeInput alone;
  ChartView aloneview = view;
  graph::MouseState alonemouse;
  struct Step {
    bool left, right;
    std::set<int> keys;
    CursorPosition cursor;
    double wheel;
  };
  const std::vector<Step> steps = {
      {false, false, {}, {0, 0}, 0},          {true, false, {}, {100, 100}, 0},
      {true, false, {}, {130, 90}, 1},        {false, false, {}, {130, 90}, 0},
      {true, false, {}, {200, 200}, 0},       {false, false, {}, {200, 200}, -2},
      {false, true, {graph::kKeyLeftControl}, {300, 300}, 0},
      {false, true, {}, {320, 280}, 0},       {false, false, {graph::kKeyA, graph::kKeyDown}, {0, 0}, 0},
      {false, false, {graph::kKeyLeft}, {0, 0}, 1},
  };
  for (const Step& step : steps) {
    for (FakeInput* fake : {&input, &alone}) {
      fake->left = step.left;
      fake->right = step.right;
      fake->keys = step.keys;
      fake->cursor = step.cursor;
      fake->asks.clear();
    }
    if (step.wheel != 0) {
      Wheel(step.wheel, step.cursor);
      graph::ScrollView(aloneview, 0, step.wheel);
    }
    const std::optional<PickRequest> pick = Iterate();
    const std::optional<PickRequest> alonepick = graph::ApplyControls(alone, kDimx, kDimy, aloneview, alonemouse);
    graph::EndIteration(alonemouse);
    EXPECT_EQ(input.asks, alone.asks);
    EXPECT_TRUE(graph::SameView(view, aloneview));
    ASSERT_EQ(pick.has_value(), alonepick.has_value());
    if (pick) {
      EXPECT_EQ(std::make_pair(pick->x, pick->y), std::make_pair(alonepick->x, alonepick->y));
    }
  }
}

TEST(NoteNavigationKey, ModifiersFollowPressAndReleaseAndBackspaceTakesShift) {
  NavigationEvents events;
  graph::NoteNavigationKey(events, graph::kKeyRightShift, graph::kKeyActionPress);
  EXPECT_TRUE(events.modifiers.Shift());
  // A repeat neither releases a modifier nor adds a step.
  graph::NoteNavigationKey(events, graph::kKeyRightShift, 2);
  graph::NoteNavigationKey(events, graph::kKeyBackspace, graph::kKeyActionPress);
  graph::NoteNavigationKey(events, graph::kKeyBackspace, 2);
  graph::NoteNavigationKey(events, graph::kKeyRightShift, graph::kKeyActionRelease);
  graph::NoteNavigationKey(events, graph::kKeyBackspace, graph::kKeyActionPress);
  EXPECT_FALSE(events.modifiers.Shift());
  EXPECT_EQ(events.historysteps, (std::vector{graph::HistoryStep::Forward, graph::HistoryStep::Back}));

  graph::NoteNavigationKey(events, graph::kKeyRightControl, graph::kKeyActionPress);
  graph::NoteNavigationKey(events, graph::kKeyLeftAlt, graph::kKeyActionPress);
  EXPECT_TRUE(events.modifiers.Control());
  EXPECT_TRUE(events.modifiers.Alt());
  graph::NoteNavigationKey(events, graph::kKeyRightControl, graph::kKeyActionRelease);
  graph::NoteNavigationKey(events, graph::kKeyLeftAlt, graph::kKeyActionRelease);
  EXPECT_FALSE(events.modifiers.Control());
  EXPECT_FALSE(events.modifiers.Alt());

  graph::NoteNavigationKey(events, graph::kKeyEscape, graph::kKeyActionPress);
  graph::NoteNavigationKey(events, graph::kKeyEscape, graph::kKeyActionRelease);
  EXPECT_EQ(events.escapes, 1);
}

}  // namespace
