// What a reloaded chart takes over from the one it replaces: which plots
// are shown, by name; and the point counts and pick ranges laid out anew.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "graph/app/reload.h"
#include "graph/draw/followed_series.h"

namespace {


graph::Plot Named(const std::string& name, bool hide = false) {
  graph::Plot plot;
  plot.Name = name;
  plot.Hide = hide;
  return plot;
}

std::vector<bool> Hidden(const graph::Chart& chart) {
  std::vector<bool> hidden;
  for (const graph::Plot& plot : chart.Plots) hidden.push_back(plot.Hide);
  return hidden;
}

TEST(CarryIsolation, ByPlotName) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, bool>> old;
    std::vector<std::string> fresh;
    std::vector<bool> hidden;
  } cases[] = {
      {"nothing isolated: all shown", {{"a", false}, {"b", false}}, {"b", "c", "a"}, {false, false, false}},
      {"a isolated, order changed, a new plot joins the hidden ones",
       {{"a", false}, {"b", true}, {"c", true}},
       {"c", "new", "a"},
       {true, true, false}},
      {"the isolated plot is gone: the isolation is over", {{"a", false}, {"b", true}}, {"b", "c"}, {false, false}},
      {"two plots of one name take the first one's flag",
       {{"a", false}, {"a", true}, {"b", true}},
       {"a", "b", "a"},
       {false, true, false}},
  };
  for (const Case& c : cases) {
    graph::Chart old;
    for (const auto& [name, hide] : c.old) old.Plots.push_back(Named(name, hide));
    graph::Chart fresh;
    for (const std::string& name : c.fresh) fresh.Plots.push_back(Named(name));
    graph::CarryIsolation(old, fresh);
    EXPECT_EQ(Hidden(fresh), c.hidden) << c.what;
  }
}

// Counts by SetupVAO's rule from the series as they are now: the shortest
// channel, constants not counting, none without X, one for constants alone.
TEST(UpdatePlots, CountsAnewAndLaysOutConsecutiveRanges) {
  graph::Chart chart;
  chart.Data.emplace("long", std::make_unique<graph::DataSeriesArr>(std::vector<float>(7, 1)));
  chart.Data.emplace("short", std::make_unique<graph::DataSeriesArr>(std::vector<float>(3, 1)));
  chart.Data.emplace("Zero", std::make_unique<graph::DataSeriesConst>(0.0f));
  const std::vector<std::pair<std::vector<std::string>, uint64_t>> plots = {
      {{"long", "short", "Zero"}, 3},
      {{"long", "Zero", "missing"}, 7},
      {{"missing", "long"}, 0},
      {{"Zero", "Zero"}, 1},
      {{"short"}, 3},
  };
  for (const auto& [values, count] : plots) {
    graph::Plot plot;
    plot.Values = values;
    plot.NumData = plot.startuid = 99;
    chart.Plots.push_back(plot);
  }
  graph::UpdatePlots(chart);
  uint64_t next = 1;
  for (size_t i = 0; i < plots.size(); ++i) {
    EXPECT_EQ(chart.Plots[i].NumData, plots[i].second) << i;
    EXPECT_EQ(chart.Plots[i].startuid, next) << i;
    next += plots[i].second;
  }
}

}  // namespace
