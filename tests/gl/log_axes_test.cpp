// Log axes on the real driver: the copies the plots draw (log10 values,
// missing values for those not above 0, made once with one line per
// series), the loaded series left as they were, fitting and marking on log
// axes, and the start and the toggles of the view.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "scene_test.h"
#include "graph/app/log_keys.h"
#include "graph/data/followed_source.h"
#include "graph/draw/chart_fit.h"
#include "graph/draw/followed_series.h"
#include "graph/draw/log_series.h"
#include "graph/draw/readout.h"
#include "graph/view/fit.h"

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// A view's fields as bits, to compare views bit for bit.
using ViewBits = std::array<uint32_t, 8>;
ViewBits Bits(const graph::ChartView& view) { return std::bit_cast<ViewBits>(view); }

TEST(LogValue, IsLog10AboveZeroAndMissingElsewhere) {
  constexpr float kInf = std::numeric_limits<float>::infinity();
  struct Case {
    float value;
    float log;  // NaN: missing
  };
  const Case cases[] = {{1, 0},        {10, 1},          {1e-3f, float(std::log10(double(1e-3f)))},
                        {2, 0.30103f}, {kInf, kInf},     {1e-45f, float(std::log10(double(1e-45f)))},
                        {0, kNaN},     {-0.0f, kNaN},    {-5, kNaN},
                        {-kInf, kNaN}, {kNaN, kNaN}};
  for (const Case& c : cases) {
    const float log = graph::LogValue(c.value);
    if (std::isnan(c.log))
      EXPECT_TRUE(std::isnan(log)) << c.value;
    else
      EXPECT_FLOAT_EQ(log, c.log) << c.value;
  }
}

TEST(LogChannel, XOnLogXAndEveryYValueOnLogY) {
  const graph::LogAxes x{true, false}, y{false, true}, none{};
  for (size_t k = 0; k < 11; ++k) {
    EXPECT_EQ(graph::LogChannel("Candle", k, x), k == 0) << k;
    EXPECT_EQ(graph::LogChannel("Candle", k, y), k == 1 || k == 8 || k == 9 || k == 10) << k;
    EXPECT_EQ(graph::LogChannel("Line", k, y), k == 1) << k;
    EXPECT_FALSE(graph::LogChannel("Scatter", k, none)) << k;
  }
}

class LogAxesTest : public SceneTest {
 protected:
  // A scatter plot "dots" over x and y, a line "walk" over x and y too,
  // and the chart's View record as given.
  void Build(std::vector<float> x, std::vector<float> y, graph::ViewConfig setup = {}) {
    graph::Chart& chart = scene_.chart;
    chart.Data.emplace("x", std::make_unique<graph::DataSeriesArr>(std::move(x)));
    chart.Data.emplace("y", std::make_unique<graph::DataSeriesArr>(std::move(y)));
    chart.Data.emplace("size", std::make_unique<graph::DataSeriesConst>(0.01f));
    chart.ViewSetup = setup;
    for (const char* style : {"Scatter", "Line"}) {
      graph::Plot plot;
      plot.Style = style;
      plot.Name = style == std::string("Scatter") ? "dots" : "walk";
      plot.Values = {"x", "y", "Zero", "size", "Zero", "Zero", "Zero", "Zero"};
      plot.SetupVAO(chart.Data);
      chart.Plots.push_back(plot);
    }
  }

  // Every value a series' buffer holds.
  static std::vector<float> Values(const graph::DataSeries& series) {
    std::vector<float> values;
    for (uint64_t i = 0; i < series.NumValues(); ++i) values.push_back(series.ValueAt(i));
    return values;
  }

  std::string Sync(graph::LogAxes axes) {
    scene_.logAxes = axes;
    testing::internal::CaptureStdout();
    graph::SyncLogAxes(scene_.chart, axes);
    return testing::internal::GetCapturedStdout();
  }
};

TEST_F(LogAxesTest, PlotsDrawCopiesWhileTheSeriesStayAsLoaded) {
  Build({1, 2, 3, 4, 5}, {100, 0, 1e-3f, -7, 1e5f});
  const graph::Plot& dots = scene_.chart.Plots[0];
  const graph::DataSeries& y = *scene_.chart.Data.at("y");

  // Without log axes nothing changes and nothing is said.
  EXPECT_EQ(Sync({}), "");
  EXPECT_TRUE(dots.drawn.empty());
  EXPECT_TRUE(scene_.chart.LogData.empty());

  // Log y: one line for the series both plots read, the copy drawn for Y
  // only, the loaded values untouched.
  EXPECT_EQ(Sync({false, true}), "y: 2 values not above 0 left out of the log axis\n");
  const graph::DataSeries* copy = graph::DrawnSeries(dots, scene_.chart.Data, 1);
  ASSERT_NE(copy, &y);
  EXPECT_EQ(graph::DrawnSeries(scene_.chart.Plots[1], scene_.chart.Data, 1), copy);
  EXPECT_EQ(graph::DrawnSeries(dots, scene_.chart.Data, 0), scene_.chart.Data.at("x").get());
  const std::vector<float> logs = Values(*copy);
  ASSERT_EQ(logs.size(), 5u);
  EXPECT_EQ(logs[0], 2.0f);
  EXPECT_TRUE(std::isnan(logs[1]));
  EXPECT_EQ(logs[2], graph::LogValue(1e-3f));
  EXPECT_TRUE(std::isnan(logs[3]));
  EXPECT_EQ(logs[4], 5.0f);
  EXPECT_EQ(copy->Range().min, graph::LogValue(1e-3f));
  EXPECT_EQ(copy->Range().max, 5.0f);
  EXPECT_EQ(Values(y), (std::vector<float>{100, 0, 1e-3f, -7, 1e5f}));

  // The vertex array reads the copy's buffer for Y.
  GLint bound = 0;
  glGetVertexArrayIndexediv(dots.vao, 2, GL_VERTEX_BINDING_BUFFER, &bound);
  EXPECT_EQ(GLuint(bound), copy->VBO());

  // Toggling back binds the series again; toggling on once more reuses the
  // copy and says nothing.
  EXPECT_EQ(Sync({}), "");
  EXPECT_TRUE(dots.drawn.empty());
  glGetVertexArrayIndexediv(dots.vao, 2, GL_VERTEX_BINDING_BUFFER, &bound);
  EXPECT_EQ(GLuint(bound), y.VBO());
  EXPECT_EQ(Sync({true, true}), "");
  EXPECT_EQ(graph::DrawnSeries(dots, scene_.chart.Data, 1), copy);
  EXPECT_EQ(scene_.chart.LogData.size(), 2u);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(LogAxesTest, ConstantsAreCopiedAndAConstantNotAboveZeroSaysAll) {
  Build({1, 10}, {10, 100});
  // "Zero" as Y: every point missing on a log y axis.
  scene_.chart.Plots[1].Values[1] = "Zero";
  scene_.chart.Plots[1].drawn.clear();
  // y has no value not above 0: nothing said of it.
  EXPECT_EQ(Sync({false, true}), "Zero: all values not above 0 left out of the log axis\n");
  const graph::DataSeries* zero = graph::DrawnSeries(scene_.chart.Plots[1], scene_.chart.Data, 1);
  ASSERT_NE(zero, nullptr);
  EXPECT_TRUE(std::isnan(zero->ValueAt(0)));
}

TEST_F(LogAxesTest, FitAndTheReadoutUseTheLogPlaces) {
  Build({1, 2, 3}, {1, 1e5f, 0});
  Sync({false, true});
  // The y range fitted is log10 1 .. log10 1e5 = 0 .. 5, whatever lies at
  // 0, within clip -0.89 .. 0.89 (the squares' half side inside -0.9 .. 0.9).
  const graph::ChartView fitted = graph::FitChart(scene_.chart, graph::NewChartView());
  EXPECT_FLOAT_EQ(fitted.scaley, float(1.78 / 5));
  EXPECT_FLOAT_EQ(fitted.translatey, -2.5f);
  // The mark stands at the log place and reads the loaded values.
  const graph::ReadoutMark mark = graph::MarkOf(scene_.chart, 0, 1);
  EXPECT_EQ(mark.position.y, 5.0f);
  EXPECT_EQ(mark.position.x, 2.0f);
  EXPECT_EQ(mark.lines, (std::vector<std::string>{"DOTS 1", "X 2", "Y 1E5"}));
}

TEST_F(LogAxesTest, AFollowedSeriesExtendsItsCopyAndStartingOverCopiesAgain) {
  graph::Chart& chart = scene_.chart;
  chart.Data.emplace("x", std::make_unique<graph::FollowedSeries>(0, 0));
  chart.Data.emplace("y", std::make_unique<graph::FollowedSeries>(0, 1));
  graph::Plot plot;
  plot.Style = "Line";
  plot.Values = {"x", "y", "Zero", "Zero", "Zero", "Zero", "Zero", "Zero"};
  plot.SetupVAO(chart.Data);
  chart.Plots.push_back(plot);
  graph::UpdatePlots(chart);
  auto append = [&](std::vector<float> y, bool restart) {
    graph::FollowBatch batch;
    batch.restart = restart;
    batch.columns = {std::vector<float>(y.size(), 1.0f), std::move(y)};
    graph::AppendCounters counters;
    graph::AppendBatch(chart, 0, batch, counters);
    graph::UpdatePlots(chart);
  };
  append({10, -1}, false);
  EXPECT_EQ(Sync({false, true}), "y: 1 values not above 0 left out of the log axis\n");
  // Grown past the first buffers: the copy follows, and the plot reads it
  // though the series pointed it at its own new buffer.
  std::vector<float> more(3000, 1000.0f);
  more[2999] = 0;
  append(more, false);
  EXPECT_EQ(Sync({false, true}), "");
  const graph::DataSeries* copy = graph::DrawnSeries(chart.Plots[0], chart.Data, 1);
  ASSERT_EQ(copy->NumValues(), 3002u);
  EXPECT_EQ(copy->ValueAt(0), 1.0f);
  EXPECT_TRUE(std::isnan(copy->ValueAt(1)));
  EXPECT_EQ(copy->ValueAt(2), 3.0f);
  EXPECT_TRUE(std::isnan(copy->ValueAt(3001)));
  EXPECT_EQ(copy->Range().max, 3.0f);
  GLint bound = 0;
  glGetVertexArrayIndexediv(chart.Plots[0].vao, 2, GL_VERTEX_BINDING_BUFFER, &bound);
  EXPECT_EQ(GLuint(bound), copy->VBO());
  // Started over with fewer values: copied again from the start.
  append({100}, true);
  EXPECT_EQ(Sync({false, true}), "");
  ASSERT_EQ(copy->NumValues(), 1u);
  EXPECT_EQ(copy->ValueAt(0), 2.0f);
  EXPECT_EQ(copy->Range().min, 2.0f);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(LogAxesTest, StartShowsTheRangesLogAndTogglesRestoreTheViewBitForBit) {
  graph::ViewConfig setup;
  setup.YMin = 0.1f, setup.YMax = 1e5f, setup.LogY = true;
  Build({-0.5f, 0.5f}, {1, 1e4f}, setup);
  const graph::ChartView linear = graph::InitialView(scene_.chart);
  graph::LogToggles toggles;
  testing::internal::CaptureStdout();
  graph::ChartView view = graph::StartLogAxes(scene_, linear, toggles);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_TRUE(scene_.logAxes.y);
  EXPECT_FALSE(scene_.logAxes.x);
  // y shows log10 0.1 .. log10 1e5 = -1 .. 5; x as configured.
  graph::ViewConfig logRange = setup;
  logRange.YMin = -1, logRange.YMax = 5;
  const graph::ChartView expected = graph::RangeView(logRange);
  EXPECT_EQ(view.scaley, expected.scaley);
  EXPECT_EQ(view.translatey, expected.translatey);
  EXPECT_EQ(view.scalex, linear.scalex);

  // Shift+Y: back to the linear start exactly, and on again to the log one.
  const graph::ChartView logStart = view;
  graph::KeyPresses presses;
  presses.logy = 1;
  EXPECT_TRUE(graph::ApplyLogKeys(presses, scene_, view, toggles));
  EXPECT_FALSE(scene_.logAxes.y);
  EXPECT_EQ(Bits(view), Bits(linear));
  EXPECT_TRUE(graph::ApplyLogKeys(presses, scene_, view, toggles));
  EXPECT_EQ(Bits(view), Bits(logStart));

  // Moved in between, a toggle fits that axis alone: y over 0 .. 4.
  view.scaley *= 3;
  EXPECT_TRUE(graph::ApplyLogKeys(presses, scene_, view, toggles));  // linear, fitted over 1 .. 1e4
  EXPECT_FLOAT_EQ(view.scaley, float(1.78 / (1e4 - 1)));
  EXPECT_EQ(view.scalex, linear.scalex);
  presses.logy = 0;
  presses.logx = 1;
  EXPECT_TRUE(graph::ApplyLogKeys(presses, scene_, view, toggles));  // x: log10 of -0.5 and 0.5 leaves 0.5 alone
  EXPECT_TRUE(scene_.logAxes.x);
  EXPECT_FALSE(graph::ApplyLogKeys({}, scene_, view, toggles));
}

TEST_F(LogAxesTest, StartWithANonPositiveMinimumFitsThatAxis) {
  graph::ViewConfig setup;
  setup.LogX = true;  // XMin -1: fitted
  Build({1, 1000}, {0.5f, -0.5f}, setup);
  graph::LogToggles toggles;
  testing::internal::CaptureStdout();
  const graph::ChartView view = graph::StartLogAxes(scene_, graph::InitialView(scene_.chart), toggles);
  testing::internal::GetCapturedStdout();
  // x 0 .. 3 within clip -0.89 .. 0.89; y as configured, -1 .. 1.
  EXPECT_FLOAT_EQ(view.scalex, float(1.78 / 3));
  EXPECT_FLOAT_EQ(view.translatex, -1.5f);
  EXPECT_EQ(view.scaley, 1.0f);
  EXPECT_EQ(view.translatey, 0.0f);
}

}  // namespace
