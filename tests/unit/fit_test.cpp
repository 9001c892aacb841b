// Fitting the view: the finite ranges series gather, each style's extent,
// the placement of spans with and without screen margins, the guard that
// keeps a fitted view invertible, the nearest view single precision holds
// for data of any finite range, and the fit as the key applies it,
// including from the degenerate views the controls can reach.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "graph/draw/chart_fit.h"
#include "graph/view/controls.h"
#include "graph/view/fit.h"

namespace {

using graph::AxisSpan;
using graph::Chart;
using graph::ChartView;
using graph::FiniteRange;
using graph::NewChartView;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// The eight fields' bits, so that views compare exactly (NaN included).
std::array<uint32_t, 8> Bits(const ChartView& v) {
  return {std::bit_cast<uint32_t>(v.translatex), std::bit_cast<uint32_t>(v.translatey),
          std::bit_cast<uint32_t>(v.translatez), std::bit_cast<uint32_t>(v.roty),
          std::bit_cast<uint32_t>(v.rotupdown),  std::bit_cast<uint32_t>(v.scalex),
          std::bit_cast<uint32_t>(v.scaley),     std::bit_cast<uint32_t>(v.scalez)};
}

// Where the view puts chart x (y) in clip units, for an unturned view.
double ClipX(const ChartView& v, double x) { return double(v.scalex) * (x + double(v.translatex)); }
double ClipY(const ChartView& v, double y) { return double(v.scaley) * (y + double(v.translatey)); }

void Add(Chart& chart, const std::string& name, std::vector<float> values) {
  chart.Data.emplace(name, std::make_unique<graph::DataSeriesArr>(std::move(values)));
}

void AddConst(Chart& chart, const std::string& name, float value) {
  chart.Data.emplace(name, std::make_unique<graph::DataSeriesConst>(value));
}

// A plot as BuildChart leaves it: channels X, Y, Z, S, R, G, B, A (and CY,
// MinY, MaxY for candles), empty names read "Zero".
graph::Plot MakePlot(const std::string& style, std::vector<std::string> channels, uint64_t points) {
  graph::Plot plot;
  plot.Style = style;
  channels.resize(style == "Candle" ? 11 : 8);
  for (std::string& name : channels)
    if (name.empty()) name = "Zero";
  plot.Values = channels;
  plot.NumData = points;
  return plot;
}

TEST(FiniteRange, SkipsNaNAndInfinitiesAndIsEmptyWithoutFiniteValues) {
  const FiniteRange mixed = graph::FiniteRangeOf({kNaN, 3, -kInf, -2, kInf, 7.5f});
  EXPECT_EQ(mixed.min, -2.0f);
  EXPECT_EQ(mixed.max, 7.5f);
  EXPECT_FALSE(mixed.Empty());
  EXPECT_TRUE(graph::FiniteRangeOf({kNaN, kInf, -kInf}).Empty());
  EXPECT_TRUE(graph::FiniteRangeOf({}).Empty());
  const FiniteRange one = graph::FiniteRangeOf({-0.25f});
  EXPECT_EQ(one.min, -0.25f);
  EXPECT_EQ(one.max, -0.25f);
  // The largest finite values count; only infinities are skipped.
  const float big = std::numeric_limits<float>::max();
  const FiniteRange edges = graph::FiniteRangeOf({big, -big, kInf});
  EXPECT_EQ(edges.min, -big);
  EXPECT_EQ(edges.max, big);
}

// The range of a list is the one value-at-a-time Add gathers, to the bit:
// lists of every length around the four-value steps, drawn from values
// that tie (both zeros), are not finite, or are tiny or huge.
TEST(FiniteRange, AListGivesTheRangeAddGathersValueByValue) {
  const float pool[] = {0.0f, -0.0f, 1.0f, -1.0f, kNaN, kInf, -kInf, 1e-45f, -1e-45f,
                        std::numeric_limits<float>::max(), -std::numeric_limits<float>::max()};
  std::mt19937 random(7);
  for (int trial = 0; trial < 4000; ++trial) {
    std::vector<float> values(trial % 23);
    for (float& value : values) value = pool[random() % std::size(pool)];
    FiniteRange expected;
    for (float value : values) expected.Add(value);
    const FiniteRange range = graph::FiniteRangeOf(values);
    ASSERT_EQ(std::bit_cast<uint32_t>(range.min), std::bit_cast<uint32_t>(expected.min)) << "trial " << trial;
    ASSERT_EQ(std::bit_cast<uint32_t>(range.max), std::bit_cast<uint32_t>(expected.max)) << "trial " << trial;
  }
}

TEST(FiniteRange, SeriesKnowTheirRangeFromConstructionOn) {
  graph::DataSeriesArr column({4, kNaN, -1.5f, 9});
  EXPECT_EQ(column.Range().min, -1.5f);
  EXPECT_EQ(column.Range().max, 9.0f);
  graph::DataSeriesConst constant(2.5f);
  EXPECT_EQ(constant.Range().min, 2.5f);
  EXPECT_EQ(constant.Range().max, 2.5f);
  EXPECT_TRUE(graph::DataSeriesConst(kNaN).Range().Empty());
}

struct ExtentCase {
  const char* name;
  graph::Plot plot;
  float xmin, xmax, ymin, ymax, margin;
};

TEST(ExtentOf, EachStyleTakesItsChannelsAndMargins) {
  Chart chart;
  Add(chart, "x", {3, kNaN, 7});
  Add(chart, "y", {-5, kInf, 2});
  Add(chart, "cx", {10, 20});
  Add(chart, "open", {1, 2});
  Add(chart, "close", {3, 0.5f});
  Add(chart, "low", {-1, 0});
  Add(chart, "high", {5, 4});
  Add(chart, "sizes", {0.02f, 0.05f});
  Add(chart, "nan size", {kNaN});
  AddConst(chart, "Zero", 0);
  AddConst(chart, "width 4", 4);
  AddConst(chart, "width -6", -6);
  AddConst(chart, "tiny", 0.001f);
  AddConst(chart, "huge", 2);

  const std::vector<ExtentCase> cases = {
      {"line: finite x and y only", MakePlot("Line", {"x", "y"}, 3), 3, 7, -5, 2, 0},
      {"scatter: largest half side as margin", MakePlot("Scatter", {"x", "y", "", "sizes"}, 2), 3, 7, -5, 2, 0.05f},
      {"scatter: at least 1/256", MakePlot("Scatter", {"x", "y", "", "tiny"}, 3), 3, 7, -5, 2, 1.0f / 256},
      {"scatter: at most 0.8", MakePlot("Scatter", {"x", "y", "", "huge"}, 3), 3, 7, -5, 2, 0.8f},
      {"scatter: NaN size draws 1/256", MakePlot("Scatter", {"x", "y", "", "nan size"}, 1), 3, 7, -5, 2,
       1.0f / 256},
      {"scatter: no size is Zero, 1/256", MakePlot("Scatter", {"x", "y"}, 3), 3, 7, -5, 2, 1.0f / 256},
      {"candle: x by half the body, y over open, close, low, high",
       MakePlot("Candle", {"cx", "open", "", "width 4", "", "", "", "", "close", "low", "high"}, 2), 8, 22, -1, 5,
       0},
      {"candle: a negative width counts by its size",
       MakePlot("Candle", {"cx", "open", "", "width -6", "", "", "", "", "close", "low", "high"}, 2), 7, 23, -1, 5,
       0},
      {"a channel naming no series reads 0", MakePlot("Line", {"x", "nothing"}, 3), 3, 7, 0, 0, 0},
  };
  for (const ExtentCase& c : cases) {
    SCOPED_TRACE(c.name);
    const graph::PlotExtent extent = graph::ExtentOf(c.plot, chart.Data);
    EXPECT_EQ(extent.x.range.min, c.xmin);
    EXPECT_EQ(extent.x.range.max, c.xmax);
    EXPECT_EQ(extent.y.range.min, c.ymin);
    EXPECT_EQ(extent.y.range.max, c.ymax);
    EXPECT_EQ(extent.x.margin, c.margin);
    EXPECT_EQ(extent.y.margin, c.margin);
    EXPECT_EQ(extent.z.range.min, 0.0f);
    EXPECT_EQ(extent.z.range.max, 0.0f);
  }
}

TEST(ExtentOf, PlotsThatDrawNothingHaveNoExtent) {
  Chart chart;
  Add(chart, "x", {1, 2});
  Add(chart, "y", {3, 4});
  for (const graph::Plot& plot : {MakePlot("Line", {"x", "y"}, 0), MakePlot("scatter", {"x", "y"}, 2),
                                  MakePlot("", {"x", "y"}, 2)}) {
    SCOPED_TRACE(plot.Style + " with " + std::to_string(plot.NumData) + " points");
    const graph::PlotExtent extent = graph::ExtentOf(plot, chart.Data);
    EXPECT_TRUE(extent.x.range.Empty());
    EXPECT_TRUE(extent.y.range.Empty());
  }
}

TEST(PlaceAxis, PutsTheEndsOfOneSpanOnTheFill) {
  auto placed = graph::PlaceAxis({AxisSpan{{1000, 1250}, 0}}, 0.9);
  ASSERT_TRUE(placed);
  EXPECT_NEAR(placed->scale * (1000 + placed->translate), -0.9, 1e-12);
  EXPECT_NEAR(placed->scale * (1250 + placed->translate), 0.9, 1e-12);
}

TEST(PlaceAxis, EachSpanKeepsItsOwnMarginInside) {
  // Squares of half side 0.125 over 0..1 and a line over 0.5..1.5: the
  // squares' left end and the line's right end decide, each at its limit.
  auto placed = graph::PlaceAxis({AxisSpan{{0, 1}, 0.125f}, AxisSpan{{0.5f, 1.5f}, 0}}, 0.9);
  ASSERT_TRUE(placed);
  auto clip = [&](double x) { return placed->scale * (x + placed->translate); };
  EXPECT_NEAR(clip(0), -0.775, 1e-12);
  EXPECT_NEAR(clip(1.5), 0.9, 1e-12);
  EXPECT_LE(clip(1), 0.775 + 1e-12);
  EXPECT_GE(clip(0.5), -0.9);
}

TEST(PlaceAxis, OneValueGetsARangeOfOneAroundIt) {
  for (const std::vector<AxisSpan>& spans :
       {std::vector<AxisSpan>{{{5, 5}, 0}}, std::vector<AxisSpan>{{{5, 5}, 0}, {{5, 5}, 0}}}) {
    auto placed = graph::PlaceAxis(spans, 0.9);
    ASSERT_TRUE(placed);
    EXPECT_DOUBLE_EQ(placed->scale, 1.8);
    EXPECT_DOUBLE_EQ(placed->translate, -5);
  }
  // Two different values are a range of their own, not widened.
  auto two = graph::PlaceAxis({{{5, 5}, 0}, {{7, 7}, 0}}, 0.9);
  ASSERT_TRUE(two);
  EXPECT_DOUBLE_EQ(two->scale, 0.9);
}

TEST(PlaceAxis, NothingWithoutFiniteValues) {
  EXPECT_FALSE(graph::PlaceAxis({}, 0.9));
  EXPECT_FALSE(graph::PlaceAxis({AxisSpan{}}, 0.9));
}

TEST(FitExtents, FillsXAndYAndCentresZWithAnglesUndone) {
  graph::PlotExtent extent;
  extent.x.range = {1000, 1250};
  extent.y.range = {140, 160};
  extent.z.range = {-3, 5};
  auto view = graph::FitExtents({extent});
  ASSERT_TRUE(view);
  EXPECT_EQ(view->roty, 0.0f);
  EXPECT_EQ(view->rotupdown, 0.0f);
  EXPECT_NEAR(ClipX(*view, 1000), -0.9, 1e-6);
  EXPECT_NEAR(ClipX(*view, 1250), 0.9, 1e-6);
  EXPECT_NEAR(ClipY(*view, 140), -0.9, 1e-6);
  EXPECT_NEAR(ClipY(*view, 160), 0.9, 1e-6);
  EXPECT_NEAR(double(view->scalez) * (5 + double(view->translatez)), 0.9, 1e-6);
  EXPECT_NEAR(double(view->scalez) * (-3 + double(view->translatez)), -0.9, 1e-6);
  EXPECT_TRUE(graph::Usable(*view));
}

TEST(FitExtents, RaisesScalezSoThatHugeRangesStayInvertible) {
  graph::PlotExtent flat;
  flat.x.range = {0, 1e12f};
  flat.y.range = {-1e12f, 0};
  flat.z.range = {0, 0};
  auto view = graph::FitExtents({flat});
  ASSERT_TRUE(view);
  EXPECT_GT(view->scalez, 1e5f);
  EXPECT_TRUE(graph::Usable(*view));
  const graph::Vec3 corner = view->Screen2Chart(-0.9f, 0.9f, 0);
  EXPECT_NEAR(corner.x, 0, 1e6);
  EXPECT_NEAR(corner.y, 0, 1e6);

  // With depth, scalez stops where the deepest point reaches 900.
  graph::PlotExtent deep = flat;
  deep.z.range = {-10, 10};
  auto limited = graph::FitExtents({deep});
  ASSERT_TRUE(limited);
  EXPECT_FLOAT_EQ(limited->scalez, 90);
}

// Data far beyond the matrix inverse or single precision's span: the view
// is finite, and it either holds the data or, wider than the widest window
// (just under 1e38), shows that window about the data's centre.
TEST(FitExtents, HoldsAnyFiniteData) {
  const float top = std::numeric_limits<float>::max();
  struct Case {
    const char* name;
    FiniteRange x, y;
    bool whole;
  };
  const Case cases[] = {
      {"+-1e23", {-1e23f, 1e23f}, {-1e23f, 1e23f}, true},
      {"+-1e30, off centre", {-1e30f, 3e30f}, {2e29f, 1e30f}, true},
      {"1e23 across, 1 up", {-1e23f, 1e23f}, {0, 1}, true},
      {"1e-38 wide", {1.2e-38f, 2.2e-38f}, {1.2e-38f, 2.2e-38f}, true},
      {"one value, 1e23", {1e23f, 1e23f}, {-1e23f, -1e23f}, true},
      {"one value, 3e6", {3e6f, 3e6f}, {0, 0}, true},
      {"against the largest float", {3.3e38f, 3.4e38f}, {-3.4e38f, -3.3e38f}, true},
      {"one value, the largest float", {top, top}, {-top, -top}, true},
      {"+-3.4e38", {-3.4e38f, 3.4e38f}, {-3.4e38f, 3.4e38f}, false},
      {"wider than 1e38, off centre", {-1e38f, 2e38f}, {0, 1}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    graph::PlotExtent extent;
    extent.x.range = c.x;
    extent.y.range = c.y;
    extent.z.range = {0, 0};
    const std::optional<ChartView> view = graph::FitExtents({extent});
    ASSERT_TRUE(view);
    for (float field : {view->translatex, view->translatey, view->translatez, view->scalex, view->scaley,
                        view->scalez})
      EXPECT_TRUE(std::isfinite(field)) << field;
    for (float scale : {view->scalex, view->scaley, view->scalez}) EXPECT_NE(scale, 0.0f);
    // The window's edges in chart units, through the view's own inverse.
    const graph::Vec3 low = view->Clip2Chart(-1, -1, 0), high = view->Clip2Chart(1, 1, 0);
    for (float edge : {low.x, low.y, high.x, high.y}) EXPECT_TRUE(std::isfinite(edge)) << edge;
    EXPECT_LT(double(high.x) - low.x, 1e38);
    EXPECT_LT(double(high.y) - low.y, 1e38);
    if (c.whole) {
      // Within the window, or so little beyond its edge that the smallest
      // square (half side 1/256) still reaches in.
      for (double clip : {ClipX(*view, c.x.min), ClipX(*view, c.x.max), ClipY(*view, c.y.min), ClipY(*view, c.y.max)})
        EXPECT_LE(std::fabs(clip), 1 + 1.0 / 256) << clip;
    } else {
      EXPECT_NEAR((double(low.x) + high.x) / 2, (double(c.x.min) + c.x.max) / 2, 1e32);
      EXPECT_NEAR((double(low.y) + high.y) / 2, (double(c.y.min) + c.y.max) / 2, 1e32);
      EXPECT_GT(double(high.x) - low.x, 0.99e38);
    }
  }
}

TEST(FitExtents, NeedsAPlotWithFiniteXAndY) {
  graph::PlotExtent onlyx;
  onlyx.x.range = {1, 2};
  EXPECT_FALSE(graph::FitExtents({onlyx}));
  EXPECT_FALSE(graph::FitExtents({}));
  // Beside a plot with both, the one without finite y does not widen x.
  graph::PlotExtent both;
  both.x.range = {10, 20};
  both.y.range = {0, 1};
  auto view = graph::FitExtents({onlyx, both});
  ASSERT_TRUE(view);
  EXPECT_NEAR(ClipX(*view, 10), -0.9, 1e-6);
  EXPECT_NEAR(ClipX(*view, 20), 0.9, 1e-6);
}

// A chart of a visible line far from the origin and a hidden one further.
Chart TwoLines() {
  Chart chart;
  Add(chart, "x", {1000, 1100, 1250});
  Add(chart, "y", {150, 140, 160});
  Add(chart, "far", {-5000, 9000});
  AddConst(chart, "Zero", 0);
  chart.Plots.push_back(MakePlot("Line", {"x", "y"}, 3));
  chart.Plots.push_back(MakePlot("Line", {"far", "far"}, 2));
  chart.Plots[1].Hide = true;
  return chart;
}

TEST(FitChart, HiddenPlotsDoNotCount) {
  Chart chart = TwoLines();
  const ChartView view = graph::FitChart(chart, NewChartView());
  EXPECT_NEAR(ClipX(view, 1000), -0.9, 1e-6);
  EXPECT_NEAR(ClipX(view, 1250), 0.9, 1e-6);
  EXPECT_NEAR(ClipY(view, 140), -0.9, 1e-6);

  chart.Plots[1].Hide = false;
  const ChartView both = graph::FitChart(chart, NewChartView());
  EXPECT_NEAR(ClipX(both, -5000), -0.9, 1e-6);
  EXPECT_NEAR(ClipY(both, 9000), 0.9, 1e-6);
}

TEST(FitChart, WithoutFiniteDataKeepsAUsableViewAndResetsABrokenOne) {
  Chart chart;
  Add(chart, "bad", {kNaN, kInf});
  AddConst(chart, "Zero", 0);
  chart.Plots.push_back(MakePlot("Scatter", {"bad", "bad"}, 2));

  ChartView moved = NewChartView();
  moved.translatex = 0.25f;
  moved.scaley = 3;
  moved.roty = 0.5f;
  EXPECT_EQ(Bits(graph::FitChart(chart, moved)), Bits(moved));

  ChartView broken = moved;
  broken.scalex = kNaN;
  EXPECT_EQ(Bits(graph::FitChart(chart, broken)), Bits(NewChartView()));
}

// The states the controls can leave the view in, each really degenerate,
// and the fit rebuilding every field from them.
TEST(FitChart, RecoversEveryDegenerateViewTheControlsReach) {
  struct State {
    const char* name;
    ChartView view;
  };
  std::vector<State> states;

  ChartView wheel = NewChartView();
  for (int i = 0; i < 950; ++i) graph::ScrollView(wheel, 0, 1);
  for (int i = 0; i < 950; ++i) graph::ScrollView(wheel, 0, -1);
  EXPECT_TRUE(std::isinf(wheel.scalex));
  states.push_back({"950 wheel steps up and back", wheel});

  ChartView up = NewChartView();
  // 30 s of Up at 300 frames per second.
  for (int i = 0; i < 9000; ++i) up.Scale(1.01f, 1.01f, 1.01f);
  EXPECT_TRUE(std::isinf(up.scaley));
  states.push_back({"30 s of Up", up});

  ChartView swings = NewChartView();
  // Right-button swings 133 pixels to the left, each ScaleScreen(-0.9975):
  // scalex shrinks to nothing, then the view turns NaN.
  for (int i = 0; i < 40; ++i) swings.ScaleScreen(-133.0f / 800 * 2 * 3, 0);
  EXPECT_TRUE(std::isnan(swings.scalex));
  states.push_back({"forty right-button swings", swings});

  ChartView zero = NewChartView();
  zero.ScaleScreen(-1, 0);
  EXPECT_EQ(zero.scalex, 0.0f);
  zero.roty = 0.7f;
  zero.translatey = kNaN;
  states.push_back({"zero scale, turned, NaN translation", zero});

  Chart chart = TwoLines();
  const ChartView fresh = graph::FitChart(chart, NewChartView());
  ASSERT_TRUE(graph::Usable(fresh));
  for (const State& s : states) {
    SCOPED_TRACE(s.name);
    EXPECT_FALSE(graph::Usable(s.view));
    EXPECT_EQ(Bits(graph::FitChart(chart, s.view)), Bits(fresh));
  }
}

TEST(Usable, NeedsFiniteFieldsAndAnInvertibleScale) {
  EXPECT_TRUE(graph::Usable(NewChartView()));
  ChartView tiny = NewChartView();
  tiny.scalex = 1e-10f;
  tiny.scaley = 1e-10f;
  tiny.scalez = 0.99f;  // product just below 1e-20
  EXPECT_FALSE(graph::Usable(tiny));
  tiny.scalez = 1.01f;  // just above
  EXPECT_TRUE(graph::Usable(tiny));
  ChartView turned = NewChartView();
  turned.roty = kInf;
  EXPECT_FALSE(graph::Usable(turned));
}

TEST(InitialView, FitOrRangeByTheViewRecord) {
  Chart chart = TwoLines();
  EXPECT_EQ(Bits(graph::InitialView(chart)), Bits(NewChartView()));
  chart.ViewSetup.XMin = 0;
  chart.ViewSetup.XMax = 4;
  const ChartView range = graph::InitialView(chart);
  EXPECT_EQ(range.scalex, 0.5f);
  EXPECT_EQ(range.translatex, -2.0f);
  chart.ViewSetup.Fit = true;
  EXPECT_EQ(Bits(graph::InitialView(chart)), Bits(graph::FitChart(chart, NewChartView())));
}

}  // namespace
