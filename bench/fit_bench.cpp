// The cost of fitting the view: gathering a series' finite range when it is
// loaded (one pass over its values, paid once), and the fit key itself,
// which reads only the gathered ranges, on a chart of three plots over
// series of 10,000,000 points. No GL: the series are never uploaded.
//
// Counters: Mvalues_per_s (10^6 values ranged per second) for the gather.
#include <benchmark/benchmark.h>

#include <limits>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "graph/draw/chart_fit.h"
#include "graph/view/fit.h"

namespace {

constexpr size_t kPoints = 10'000'000;

// Random values around 150, with a NaN and an infinity in every thousand.
std::vector<float> Values() {
  std::mt19937 random(7);
  std::normal_distribution<float> around(150.0f, 20.0f);
  std::vector<float> values(kPoints);
  for (size_t i = 0; i < values.size(); ++i) values[i] = around(random);
  for (size_t i = 0; i < values.size(); i += 1000) {
    values[i] = std::numeric_limits<float>::quiet_NaN();
    values[i + 1] = std::numeric_limits<float>::infinity();
  }
  return values;
}

void BM_GatherFiniteRange(benchmark::State& state) {
  const std::vector<float> values = Values();
  for (auto _ : state) benchmark::DoNotOptimize(graph::FiniteRangeOf(values));
  state.counters["Mvalues_per_s"] =
      benchmark::Counter(double(values.size()) * double(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_GatherFiniteRange)->Unit(benchmark::kMillisecond);

void BM_FitChart(benchmark::State& state) {
  graph::Chart chart;
  for (const char* name : {"x", "y", "open", "close", "low", "high"})
    chart.Data.emplace(name, std::make_unique<graph::DataSeriesArr>(Values()));
  chart.Data.emplace("Zero", std::make_unique<graph::DataSeriesConst>(0.0f));
  chart.Data.emplace("width", std::make_unique<graph::DataSeriesConst>(0.5f));
  const std::vector<std::pair<std::string, std::vector<std::string>>> plots = {
      {"Scatter", {"x", "y", "Zero", "width", "Zero", "Zero", "Zero", "Zero"}},
      {"Line", {"x", "open", "Zero", "Zero", "Zero", "Zero", "Zero", "Zero"}},
      {"Candle", {"x", "open", "Zero", "width", "Zero", "Zero", "Zero", "Zero", "close", "low", "high"}},
  };
  for (const auto& [style, values] : plots) {
    graph::Plot plot;
    plot.Style = style;
    plot.Values = values;
    plot.NumData = kPoints;
    chart.Plots.push_back(plot);
  }
  graph::ChartView view = graph::NewChartView();
  for (auto _ : state) {
    view = graph::FitChart(chart, view);
    benchmark::DoNotOptimize(view);
  }
}
BENCHMARK(BM_FitChart)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
