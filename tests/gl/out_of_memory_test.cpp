// Memory refused for the driver's copy of the values, against the real
// driver, with each series' memory check made to refuse: a chart left with
// nothing to show is not built, while one that keeps a point, has no plots
// or has only empty ones is.
#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gl_context.h"
#include "graph/app/load_beside.h"
#include "graph/draw/chart.h"

namespace {

using OutOfMemoryTest = GlTest;

// A series of values whose upload check says yes or no.
std::unique_ptr<graph::DataSeriesArr> Values(std::vector<float> values, bool fits) {
  auto series = std::make_unique<graph::DataSeriesArr>(std::move(values));
  if (!fits) series->canHold = [](size_t) { return false; };
  return series;
}

graph::PlotConfig ScatterOf(const std::string& name, const std::string& x) {
  graph::PlotConfig plot;
  plot.Name = name;
  plot.Style = "Scatter";
  plot.X = x;
  return plot;
}

struct Loaded {
  std::optional<graph::Chart> chart;
  std::string out;
};

Loaded Load(const graph::Config& config, graph::SeriesMap data) {
  data.emplace("Zero", std::make_unique<graph::DataSeriesConst>(0.0f));
  std::promise<graph::LoadedSeries> promise;
  std::future<graph::LoadedSeries> series = promise.get_future();
  promise.set_value({std::move(data), {}});
  testing::internal::CaptureStdout();
  std::optional<graph::Chart> chart = graph::BuildLoadedChart(config, series);
  return {std::move(chart), testing::internal::GetCapturedStdout()};
}

TEST_F(OutOfMemoryTest, AChartIsBuiltUnlessMemoryLeftItNothingToShow) {
  struct Case {
    const char* name;
    std::vector<std::string> plotsOver;  // the series each plot reads as X
    bool built;
    const char* out;
  };
  // Series: "big" is refused, "small" fits, "none" fits but is empty.
  const Case cases[] = {
      {"the only plot refused", {"big"}, false, "Cannot draw p0: out of memory\n"},
      {"every plot refused", {"big", "big"}, false, "Cannot draw p0: out of memory\nCannot draw p1: out of memory\n"},
      {"the other plot is empty", {"big", "none"}, false, "Cannot draw p0: out of memory\n"},
      {"the other plot has points", {"big", "small"}, true, "Cannot draw p0: out of memory\n"},
      {"no plots", {}, true, ""},
      {"only an empty plot", {"none"}, true, ""},
      {"a plot that fits", {"small"}, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    graph::SeriesMap data;
    data.emplace("big", Values({1, 2, 3}, false));
    data.emplace("small", Values({4, 5}, true));
    data.emplace("none", Values({}, true));
    graph::Config config;
    for (size_t i = 0; i < c.plotsOver.size(); ++i)
      config.Plots.push_back(ScatterOf("p" + std::to_string(i), c.plotsOver[i]));
    Loaded loaded = Load(config, std::move(data));
    EXPECT_EQ(loaded.out, c.out);
    ASSERT_EQ(loaded.chart.has_value(), c.built);
    if (!c.built) continue;
    ASSERT_EQ(loaded.chart->Plots.size(), c.plotsOver.size());
    for (size_t i = 0; i < c.plotsOver.size(); ++i)
      EXPECT_EQ(loaded.chart->Plots[i].NumData, c.plotsOver[i] == "small" ? 2u : 0u) << i;
  }
}

}  // namespace
