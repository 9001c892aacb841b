// Once-per-press keys: which key events count, and what F and V do to the
// view and the readout, with the answer whether a frame must be drawn.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <memory>
#include <vector>

#include "graph/app/log_keys.h"
#include "graph/app/press_keys.h"
#include "graph/draw/chart_fit.h"
#include "graph/view/fit.h"

namespace {

// Turns key events into counts in a KeyPresses, then applies such counts to a view and a readout.
// CountKeyEvent and CountLogKeyEvent only add to the counts, so several events can gather before
// ApplyPressKeys acts on them together. ApplyPressKeys changes the view and readout it is given
// and returns whether a frame must be drawn.
constexpr int kRelease = 0;
constexpr int kRepeat = 2;
constexpr int kKeyQ = 81;

TEST(CountKeyEvent, CountsPressesOfFVPROnly) {
  graph::KeyPresses presses;
  // V goes down twice with a release between, so it counts 2, while F held through two repeats
  // counts 1. Q and the code 32 above F must leave every count alone.
  const std::vector<std::pair<int, int>> events = {
      {graph::kKeyF, graph::kActionPress}, {graph::kKeyF, kRepeat},  {graph::kKeyF, kRepeat},
      {graph::kKeyF, kRelease},            {graph::kKeyV, graph::kActionPress}, {graph::kKeyV, kRelease},
      {graph::kKeyV, graph::kActionPress}, {graph::kKeyP, graph::kActionPress}, {kKeyQ, graph::kActionPress},
      {graph::kKeyF + 32, graph::kActionPress}, {graph::kKeyR, graph::kActionPress}, {graph::kKeyR, kRepeat},
      {graph::kKeyR, kRelease},            {graph::kKeyR, graph::kActionPress},
  };
  for (auto [key, action] : events) graph::CountKeyEvent(presses, key, action);
  EXPECT_EQ(presses.fit, 1);
  EXPECT_EQ(presses.readout, 2);
  EXPECT_EQ(presses.save, 1);
  EXPECT_EQ(presses.reload, 2);
}

TEST(CountLogKeyEvent, CountsShiftXAndShiftYPressesOnly) {
  graph::KeyPresses presses;
  constexpr int kControl = 2;
  const struct {
    // Shift is tested as one bit of mods, not as the whole value: Y with Shift and Control counts,
    // Y with Control alone does not. That makes 2 for Y and 1 for X.
    int key, action, mods;
  } events[] = {
      {graph::kKeyX, graph::kActionPress, graph::kModShift},
      {graph::kKeyX, kRepeat, graph::kModShift},
      {graph::kKeyX, kRelease, graph::kModShift},
      {graph::kKeyX, graph::kActionPress, 0},
      {graph::kKeyY, graph::kActionPress, graph::kModShift | kControl},
      {graph::kKeyY, graph::kActionPress, kControl},
      {graph::kKeyY, graph::kActionPress, graph::kModShift},
      {graph::kKeyF, graph::kActionPress, graph::kModShift},
  };
  for (const auto& e : events) graph::CountLogKeyEvent(presses, e.key, e.action, e.mods);
  EXPECT_EQ(presses.logx, 1);
  EXPECT_EQ(presses.logy, 2);
  EXPECT_EQ(presses.fit, 0);
}

// Builds a two-point line far from the origin, x from 1000 to 1250 and y from 140 to 160. The six
// remaining Values share one constant series, and NumData must match the length of the arrays.
graph::Chart FarLine() {
  graph::Chart chart;
  chart.Data.emplace("x", std::make_unique<graph::DataSeriesArr>(std::vector<float>{1000, 1250}));
  chart.Data.emplace("y", std::make_unique<graph::DataSeriesArr>(std::vector<float>{160, 140}));
  chart.Data.emplace("Zero", std::make_unique<graph::DataSeriesConst>(0.0f));
  graph::Plot plot;
  plot.Style = "Line";
  plot.Values = {"x", "y", "Zero", "Zero", "Zero", "Zero", "Zero", "Zero"};
  plot.NumData = 2;
  chart.Plots.push_back(plot);
  return chart;
}

TEST(ApplyPressKeys, FFitsVTogglesOncePerPressAndNothingElseRedraws) {
  const graph::Chart chart = FarLine();
  graph::Readout readout;
  graph::ChartView view = graph::NewChartView();
  // A rotation that differs from a fitted view's 0, so the checks below can tell an untouched view
  // from a fitted one.
  view.roty = 0.5f;

  EXPECT_FALSE(graph::ApplyPressKeys({}, chart, view, readout));
  EXPECT_EQ(view.roty, 0.5f);
  EXPECT_FALSE(readout.on);
  // P alone changes nothing that is drawn.
  EXPECT_FALSE(graph::ApplyPressKeys({.save = 1}, chart, view, readout));

  // Two presses give the same view as one fit from a new view, so neither the repeat nor the
  // earlier rotation leaves a trace.
  EXPECT_TRUE(graph::ApplyPressKeys({.fit = 2}, chart, view, readout));
  const graph::ChartView fitted = graph::FitChart(chart, graph::NewChartView());
  EXPECT_EQ(std::bit_cast<uint32_t>(view.scalex), std::bit_cast<uint32_t>(fitted.scalex));
  EXPECT_EQ(std::bit_cast<uint32_t>(view.translatey), std::bit_cast<uint32_t>(fitted.translatey));
  EXPECT_EQ(view.roty, 0.0f);

  EXPECT_TRUE(graph::ApplyPressKeys({.readout = 1}, chart, view, readout));
  EXPECT_TRUE(readout.on);
  // Only an odd count flips the readout, and each call starts from the state the last one left:
  // off, 1 press on, 2 presses still on, 3 presses off. A frame is asked for even when the pair of
  // presses cancels out.
  EXPECT_TRUE(graph::ApplyPressKeys({.readout = 2}, chart, view, readout));
  EXPECT_TRUE(readout.on);
  EXPECT_TRUE(graph::ApplyPressKeys({.readout = 3}, chart, view, readout));
  EXPECT_FALSE(readout.on);
}

}  // namespace
