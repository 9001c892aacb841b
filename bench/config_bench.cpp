// Decoding chart configurations of 1, 10 and 50 MB (DecodeConfig, text in
// memory, as ChartFromConfigFile hands it over), of two shapes:
//
//   plots: many plots, each naming all eight channels and a colour shift,
//          e.g. {"Name":"plot 17","Style":"Scatter","X":"x17",...};
//   lists: long lists: one CSV source with a long ColumnNames list, and a
//          long list of constant sources.
//
// Counters: MB_per_s (10^6 bytes of text per second), file_MB, peak_MB (how
// far the resident size rose during one decode, the decoded records still
// alive at the peak; the text was resident before) and peak_per_file
// (peak_MB / file_MB). Freed memory from an earlier case stays in the
// process and hides part of the next case's rise, so run one case per
// process (bench/README.md gives the command).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>

#include "graph/data/config.h"
#include "own_memory.h"

namespace {

std::string PlotsConfig(size_t bytes) {
  std::string text = "{\"Plots\":[";
  for (size_t k = 0; text.size() < bytes; ++k) {
    std::string n = std::to_string(k);
    if (k) text += ',';
    text += "{\"Name\":\"plot " + n + "\",\"Style\":\"Scatter\",\"X\":\"x" + n + "\",\"Y\":\"y" + n +
            "\",\"Z\":\"z\",\"S\":\"size\",\"R\":\"red\",\"G\":\"green\",\"B\":\"blue\",\"A\":\"alpha\","
            "\"RandomizeColor\":0.25}";
  }
  return text + "]}";
}

std::string ListsConfig(size_t bytes) {
  std::string text = "{\"CSVSources\":[{\"Filename\":\"wide.csv\",\"SkipRows\":1,\"ColumnNames\":[";
  for (size_t k = 0; text.size() < bytes / 2; ++k) text += (k ? ",\"c" : "\"c") + std::to_string(k) + "\"";
  text += "]}],\"ConstSources\":[";
  for (size_t k = 0; text.size() < bytes; ++k)
    text += (k ? ",{\"Name\":\"k" : "{\"Name\":\"k") + std::to_string(k) + "\",\"Value\":" + std::to_string(k) + ".5}";
  return text + "]}";
}

void Measure(benchmark::State& state, const std::string& text) {
  size_t peak = 0;
  for (auto _ : state) {
    ResetPeak();
    size_t before = StatusBytes("VmRSS:");
    auto config = graph::DecodeConfig(text, "bench.json");
    if (!config) std::abort();
    peak = std::max(peak, StatusBytes("VmHWM:") - before);
    benchmark::DoNotOptimize(config);
  }
  const double file = static_cast<double>(text.size());
  state.counters["MB_per_s"] = benchmark::Counter(file / 1e6, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["file_MB"] = file / 1e6;
  state.counters["peak_MB"] = static_cast<double>(peak) / 1e6;
  state.counters["peak_per_file"] = static_cast<double>(peak) / file;
}

void BM_Plots(benchmark::State& state) { Measure(state, PlotsConfig(size_t(state.range(0)) * 1'000'000)); }
void BM_Lists(benchmark::State& state) { Measure(state, ListsConfig(size_t(state.range(0)) * 1'000'000)); }

}  // namespace

BENCHMARK(BM_Plots)->Arg(1)->Arg(10)->Arg(50)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_Lists)->Arg(1)->Arg(10)->Arg(50)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

BENCHMARK_MAIN();
