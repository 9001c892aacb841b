// Start-up of the viewer, from process start to its first frame, and its
// resident memory at that point. Each iteration starts the real tarnel
// binary on an X display through the end-to-end harness, waits for its
// window and for the first frame the harness sees on it (a buffer swap
// shows up as damage on the window), then kills it. Times are wall clock
// from just before the process is started (manual timing).
//
//   empty: a chart with no plots (pipeline, staging, axes, copy)
//   large: examples/large/chart.json, whatever examples/large/make-chart.sh
//          made last (skipped when its CSV file is missing)
//
// Counters, read from /proc/<pid>/status at the first frame: rss_MB
// (VmRSS) and hwm_MB (VmHWM, the peak), in MiB.
//
// --viewer=<path> (first argument) measures another build of the viewer,
// for comparisons; the default is the tarnel of this build.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "bench_arguments.h"
#include "child_process.h"
#include "e2e_fixture.h"
#include "x_session.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

std::string EmptyChart() {
  std::string path = "/tmp/tarnel-startup-" + std::to_string(getpid()) + ".json";
  std::ofstream(path) << R"({"Plots": []})" << '\n';
  return path;
}

// The viewer measured: set once from the command line, before any run.
std::string viewer = TARNEL_BINARY;

void BM_StartUp(benchmark::State& state, const std::string& chart, const std::string& needed) {
  if (!needed.empty() && !std::filesystem::exists(needed)) {
    state.SkipWithError(("missing " + needed + "; run examples/large/make-chart.sh first").c_str());
    return;
  }
  double rss = 0, hwm = 0;
  for (auto _ : state) {
    e2e::XSession session;
    if (korvo::Status connected = e2e::ConnectWhenServerAccepts(session); !connected) {
      state.SkipWithError(connected.error().text.c_str());
      return;
    }
    auto start = Clock::now();
    korvo::Status ran = session.Launch({.program = viewer, .args = {chart}, .workdir = TARNEL_SOURCE_DIR});
    if (ran) ran = session.WaitForWindow("Tarnel", 120s);
    if (ran) ran = session.WaitFrames(1, 120s);
    auto end = Clock::now();
    if (!ran) {
      state.SkipWithError(ran.error().text.c_str());
      return;
    }
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    rss = double(e2e::ProcessStatusKib(session.viewer().pid(), "VmRSS")) / 1024;
    hwm = double(e2e::ProcessStatusKib(session.viewer().pid(), "VmHWM")) / 1024;
    session.viewer().Kill();
  }
  state.counters["rss_MB"] = rss;
  state.counters["hwm_MB"] = hwm;
}

const std::string kLargeChart = std::string(TARNEL_SOURCE_DIR) + "/examples/large/chart.json";
const std::string kLargeData = std::string(TARNEL_SOURCE_DIR) + "/examples/large/points.csv";

BENCHMARK_CAPTURE(BM_StartUp, empty, EmptyChart(), std::string())
    ->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(7);
BENCHMARK_CAPTURE(BM_StartUp, large, kLargeChart, kLargeData)
    ->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  if (auto chosen = TakeValueOption(argc, argv, "--viewer=")) viewer = *chosen;
  benchmark::AddCustomContext("viewer", viewer);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
