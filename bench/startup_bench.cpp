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
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>

#include "x_session.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// A /proc/<pid>/status field in KiB (e.g. "VmRSS"); -1 when absent.
long StatusKib(pid_t pid, const std::string& field) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(field + ":", 0) != 0) continue;
    std::istringstream values(line.substr(field.size() + 1));
    long kib = -1;
    values >> kib;
    return kib;
  }
  return -1;
}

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
    for (auto deadline = Clock::now() + 10s;;) {
      korvo::Status connected = session.Connect();
      if (connected) break;
      if (Clock::now() >= deadline) {
        state.SkipWithError(connected.error().text.c_str());
        return;
      }
      std::this_thread::sleep_for(100ms);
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
    rss = double(StatusKib(session.viewer().pid(), "VmRSS")) / 1024;
    hwm = double(StatusKib(session.viewer().pid(), "VmHWM")) / 1024;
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
  const std::string option = "--viewer=";
  if (argc > 1 && std::string(argv[1]).rfind(option, 0) == 0) {
    viewer = std::string(argv[1]).substr(option.size());
    argv[1] = argv[0];
    --argc;
    ++argv;
  }
  benchmark::AddCustomContext("viewer", viewer);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
