// Going back and forward through earlier views: the order, bit-for-bit
// restoration, the capacity, forgetting the way forward on a new jump, and
// the jumps that record nothing.
#include <gtest/gtest.h>

#include <limits>
#include <optional>

#include "graph/view/redraw.h"
#include "graph/view/view_history.h"

namespace {

using graph::ChartView;
using graph::SameView;
using graph::ViewHistory;

// A view told apart from others by its x translation; y carries bits that
// a comparison by value would miss (-0 against +0, NaN).
ChartView ViewAt(float x) {
  ChartView view = graph::NewChartView();
  view.translatex = x;
  view.translatey = -0.0f;
  view.roty = std::numeric_limits<float>::quiet_NaN();
  return view;
}

::testing::AssertionResult Is(const std::optional<ChartView>& got, const ChartView& expected) {
  if (!got) return ::testing::AssertionFailure() << "no view";
  if (!SameView(*got, expected))
    return ::testing::AssertionFailure() << "translatex " << got->translatex << ", expected " << expected.translatex;
  return ::testing::AssertionSuccess();
}

TEST(ViewHistory, BackAndForwardWalkTheJumpsBitForBit) {
  ViewHistory history;
  const ChartView a = ViewAt(1), b = ViewAt(2), c = ViewAt(3), d = ViewAt(4);
  history.Record(a, b);
  history.Record(b, c);
  history.Record(c, d);
  ChartView current = d;
  for (const ChartView& expected : {c, b, a}) {
    const std::optional<ChartView> back = history.Back(current);
    ASSERT_TRUE(Is(back, expected));
    current = *back;
  }
  EXPECT_FALSE(history.Back(current));
  for (const ChartView& expected : {b, c, d}) {
    const std::optional<ChartView> forward = history.Forward(current);
    ASSERT_TRUE(Is(forward, expected));
    current = *forward;
  }
  EXPECT_FALSE(history.Forward(current));
}

TEST(ViewHistory, KeepsTheNewestHundredViews) {
  ViewHistory history;
  for (int i = 0; i < 150; ++i) history.Record(ViewAt(float(i)), ViewAt(float(i + 1)));
  EXPECT_EQ(history.BackCount(), ViewHistory::kCapacity);
  ChartView current = ViewAt(150);
  for (int i = 149; i >= 50; --i) {
    const std::optional<ChartView> back = history.Back(current);
    ASSERT_TRUE(Is(back, ViewAt(float(i))));
    current = *back;
  }
  EXPECT_FALSE(history.Back(current));
  // All the way forward again, and the way back is as long as before.
  while (std::optional<ChartView> forward = history.Forward(current)) current = *forward;
  EXPECT_TRUE(SameView(current, ViewAt(150)));
  EXPECT_EQ(history.BackCount(), ViewHistory::kCapacity);
  EXPECT_EQ(history.ForwardCount(), 0u);
}

TEST(ViewHistory, ANewJumpForgetsTheWayForward) {
  ViewHistory history;
  history.Record(ViewAt(1), ViewAt(2));
  history.Record(ViewAt(2), ViewAt(3));
  ASSERT_TRUE(Is(history.Back(ViewAt(3)), ViewAt(2)));
  ASSERT_EQ(history.ForwardCount(), 1u);
  history.Record(ViewAt(2), ViewAt(7));
  EXPECT_EQ(history.ForwardCount(), 0u);
  EXPECT_FALSE(history.Forward(ViewAt(7)));
  EXPECT_TRUE(Is(history.Back(ViewAt(7)), ViewAt(2)));
  EXPECT_TRUE(Is(history.Back(ViewAt(2)), ViewAt(1)));
}

TEST(ViewHistory, AJumpThatChangesNothingRecordsNothing) {
  ViewHistory history;
  history.Record(ViewAt(1), ViewAt(2));
  ASSERT_TRUE(Is(history.Back(ViewAt(2)), ViewAt(1)));
  // The same bits, NaN included: no entry, and the way forward stays.
  history.Record(ViewAt(1), ViewAt(1));
  EXPECT_EQ(history.BackCount(), 0u);
  EXPECT_TRUE(Is(history.Forward(ViewAt(1)), ViewAt(2)));
  // A view already newest is not kept twice in a row.
  history.Record(ViewAt(2), ViewAt(3));
  history.Record(ViewAt(2), ViewAt(4));
  EXPECT_EQ(history.BackCount(), 2u);
  EXPECT_TRUE(Is(history.Back(ViewAt(4)), ViewAt(2)));
  EXPECT_TRUE(Is(history.Back(ViewAt(2)), ViewAt(1)));
}

}  // namespace
