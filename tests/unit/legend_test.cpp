// The legend without GL: View.Legend and the L key, the items a chart
// gives (names, swatch colours from the colour channels, hidden plots), a
// click on a row flipping that plot's Hide, and the order of the vertices
// (hidden rows last, to be drawn dimmed).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "graph/app/press_keys.h"
#include "graph/data/config.h"
#include "graph/draw/legend.h"

namespace {

constexpr int kRelease = 0;

// Three plots: "warm" red from a constant, "mixed" with a varying green
// and a blue naming no series, "plain" whose colour channels are empty
// (the series "Zero").
graph::Chart ThreePlots() {
  graph::Chart chart;
  chart.Data.emplace("x", std::make_unique<graph::DataSeriesArr>(std::vector<float>{0, 1}));
  chart.Data.emplace("one", std::make_unique<graph::DataSeriesConst>(1.0f));
  chart.Data.emplace("ramp", std::make_unique<graph::DataSeriesArr>(std::vector<float>{0.2f, 0.6f, NAN}));
  chart.Data.emplace("Zero", std::make_unique<graph::DataSeriesConst>(0.0f));
  const char* names[] = {"warm", "mixed", "plain"};
  const std::vector<std::vector<std::string>> channels = {
      {"x", "x", "Zero", "Zero", "one", "Zero", "Zero", "one"},
      {"x", "x", "Zero", "Zero", "one", "ramp", "missing", "one"},
      {"x", "x", "Zero", "Zero", "Zero", "Zero", "Zero", "Zero"},
  };
  for (size_t i = 0; i < 3; ++i) {
    graph::Plot plot;
    plot.Name = names[i];
    plot.Style = "Line";
    plot.Values = channels[i];
    chart.Plots.push_back(plot);
  }
  return chart;
}

TEST(Legend, ViewLegendStartsItOnAndIsOffWithoutIt) {
  auto absent = graph::DecodeConfig("{}", "chart.json");
  ASSERT_TRUE(absent) << absent.error().text;
  EXPECT_FALSE(absent->View.Legend);
  auto on = graph::DecodeConfig(R"({"View": {"legend": true}})", "chart.json");
  ASSERT_TRUE(on) << on.error().text;
  EXPECT_TRUE(on->View.Legend);
  auto wrong = graph::DecodeConfig(R"({"View": {"Legend": 1}})", "chart.json");
  ASSERT_FALSE(wrong);
  EXPECT_EQ(wrong.error().text, "chart.json: View.Legend: expected true or false, got number");
}

TEST(Legend, LTogglesOncePerPress) {
  graph::KeyPresses presses;
  for (auto [key, action] : std::vector<std::pair<int, int>>{{graph::kKeyL, graph::kActionPress},
                                                             {graph::kKeyL, 2},
                                                             {graph::kKeyL, kRelease},
                                                             {graph::kKeyL + 32, graph::kActionPress},
                                                             {graph::kKeyL, graph::kActionPress},
                                                             {graph::kKeyL, graph::kActionPress}})
    graph::CountKeyEvent(presses, key, action);
  EXPECT_EQ(presses.legend, 3);
  EXPECT_EQ(presses.fit + presses.readout + presses.save + presses.reload, 0);

  graph::Legend legend;
  EXPECT_FALSE(graph::ApplyLegendKey({}, legend));
  EXPECT_FALSE(legend.on);
  EXPECT_TRUE(graph::ApplyLegendKey({.legend = 1}, legend));
  EXPECT_TRUE(legend.on);
  EXPECT_TRUE(graph::ApplyLegendKey({.legend = 2}, legend));
  EXPECT_TRUE(legend.on);
  EXPECT_TRUE(graph::ApplyLegendKey(presses, legend));
  EXPECT_FALSE(legend.on);
}

TEST(Legend, ItemsNameEveryPlotWithItsColourAndVisibility) {
  graph::Chart chart = ThreePlots();
  chart.Plots[1].Hide = true;
  chart.Plots[0].ColorShift = {-0.5f, 0, 0};
  const std::vector<graph::LegendItem> items = graph::LegendItems(chart);
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].name, "warm");
  EXPECT_EQ(items[0].color, (std::array<float, 3>{0.5f, 0, 0}));
  EXPECT_FALSE(items[0].hidden);
  // Green: the middle of 0.2 to 0.6, the NaN left out; blue names no series.
  EXPECT_EQ(items[1].name, "mixed");
  EXPECT_FLOAT_EQ(items[1].color[1], 0.4f);
  EXPECT_EQ(items[1].color[0], 1);
  EXPECT_EQ(items[1].color[2], 0);
  EXPECT_TRUE(items[1].hidden);
  EXPECT_EQ(items[2].color, (std::array<float, 3>{0, 0, 0}));
}

TEST(Legend, AClickOnARowFlipsThatPlotOnlyAndOnlyWithTheLegendOn) {
  graph::Chart chart = ThreePlots();
  graph::Legend legend;
  const graph::LegendLayout layout = graph::LayOutLegend(graph::LegendItems(chart), 800, 600);
  const graph::PixelRect row = layout.rows[1].area;
  const double x = row.left + 30, y = row.top + 10;

  EXPECT_FALSE(graph::ClickLegend(legend, chart, x, y, 800, 600));
  EXPECT_FALSE(chart.Plots[1].Hide);

  legend.on = true;
  EXPECT_TRUE(graph::ClickLegend(legend, chart, x, y, 800, 600));
  EXPECT_FALSE(chart.Plots[0].Hide);
  EXPECT_TRUE(chart.Plots[1].Hide);
  EXPECT_FALSE(chart.Plots[2].Hide);
  EXPECT_TRUE(graph::ClickLegend(legend, chart, x, y, 800, 600));
  EXPECT_FALSE(chart.Plots[1].Hide);

  // Beside the rows: a pick, not a toggle.
  EXPECT_FALSE(graph::ClickLegend(legend, chart, 400, 300, 800, 600));
  EXPECT_FALSE(graph::ClickLegend(legend, chart, layout.box.left + 30.0, layout.box.top + 1.0, 800, 600));
  for (const graph::Plot& plot : chart.Plots) EXPECT_FALSE(plot.Hide);
}

// A vertex's window pixel, from its clip coordinates.
double PixelX(float clip, int dimx) { return (double(clip) + 1) / 2 * dimx - 0.5; }
double PixelY(float clip, int dimy) { return (1 - double(clip)) / 2 * dimy - 0.5; }

bool Inside(const graph::PixelRect& rect, double x, double y) {
  return x >= rect.left - 0.01 && x <= rect.left + rect.width - 1 + 0.01 && y >= rect.top - 0.01 &&
         y <= rect.top + rect.height - 1 + 0.01;
}

TEST(Legend, VerticesOutlineTheBoxThenTheShownRowsThenTheHiddenOnes) {
  graph::Chart chart = ThreePlots();
  chart.Plots[0].Hide = true;
  const std::vector<graph::LegendItem> items = graph::LegendItems(chart);
  const graph::LegendLayout layout = graph::LayOutLegend(items, 800, 600);
  std::vector<float> out{1, 2, 3};
  const size_t dimmed = graph::LegendVertices(layout, items, 800, 600, out);
  ASSERT_EQ(out.size() % 6, 0u);
  ASSERT_GT(dimmed, 24u);
  ASSERT_LT(dimmed, out.size());

  // The box's outline: four segments through its edge pixels' centres.
  const graph::PixelRect& box = layout.box;
  for (size_t k = 0; k < 24; k += 3) {
    const double x = PixelX(out[k], 800), y = PixelY(out[k + 1], 600);
    EXPECT_TRUE(std::abs(x - box.left) < 0.01 || std::abs(x - (box.left + box.width - 1)) < 0.01) << x;
    EXPECT_TRUE(std::abs(y - box.top) < 0.01 || std::abs(y - (box.top + box.height - 1)) < 0.01) << y;
  }
  // Rows 1 and 2 before the dimmed part, row 0 (hidden) after it.
  for (size_t k = 24; k < out.size(); k += 3) {
    const double x = PixelX(out[k], 800), y = PixelY(out[k + 1], 600);
    const bool inHidden = Inside(layout.rows[0].area, x, y);
    const bool inShown = Inside(layout.rows[1].area, x, y) || Inside(layout.rows[2].area, x, y);
    EXPECT_EQ(inHidden, k >= dimmed) << k << " at " << x << ", " << y;
    EXPECT_EQ(inShown, k < dimmed) << k << " at " << x << ", " << y;
    EXPECT_EQ(out[k + 2], 0);
  }

  // Nothing hidden: the dimmed part is empty.
  chart.Plots[0].Hide = false;
  EXPECT_EQ(graph::LegendVertices(layout, graph::LegendItems(chart), 800, 600, out), out.size());
  // An empty layout gives no vertices.
  EXPECT_EQ(graph::LegendVertices({}, {}, 800, 600, out), 0u);
  EXPECT_TRUE(out.empty());
}

}  // namespace
