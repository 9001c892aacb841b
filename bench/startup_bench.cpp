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
//
// QuitWhileDrawing/large: how soon the viewer answers Q while it draws.
// After the first frame, D is held (the chart moves by a step every frame,
// so every frame is drawn anew); after three such frames Q is pressed with
// D still held. The time is from the press of Q to the viewer's exit
// (manual timing). frame_ms: the mean of the three frames drawn while D
// was held. --large-chart=<path> runs it on another chart (e.g. 50,000,000
// points written by `examples/large/make-chart.sh 50000000 <folder>`, with
// a chart file beside it naming that points.csv); it comes after
// --viewer=<path> when both are given.
//
// StartUpSteps/<chart> takes the same steps in this process, one after the
// other (nothing overlaps, as the viewer overlaps the CSV reading with the
// pipeline), and times each, in ms (counters, means over the iterations):
//
//   window_ms:   glfwInit (first iteration only), a hidden 800 x 600 window,
//                its context made current, the GL entry points
//   config_ms:   the configuration file read and decoded
//   series_ms:   LoadSeries: the CSV files read into series (no GL)
//   pipeline_ms: LoadNamedPipeline("graph"): programs, staging's attachments
//   plots_ms:    BuildChart over the series: buffers filled, plots set up
//   frame_ms:    the first frame drawn, swapped and finished (glFinish)
//   first_frame_ms: frame_ms of the first iteration alone; run one chart
//                per process (--benchmark_filter=StartUpSteps/large) for
//                the first frame in a fresh process, as the viewer draws
//                it, where every page the driver uses is touched anew
//   again_ms:    the same frame once more, not part of the start-up: what
//                the first frame costs beyond it is first use (the driver
//                compiles its shader variants, touches fresh memory, and
//                staging's first clear is whole)
#include <benchmark/benchmark.h>

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <unistd.h>
#include <X11/keysym.h>

#include "bench_arguments.h"
#include "child_process.h"
#include "graph/data/load_series.h"
#include "graph/draw/chart.h"
#include "graph/draw/frame.h"
#include "korvo/gl.h"
#include "korvo/pipeline.h"
#include "korvo/vbo.h"
#include "viewer_fixture.h"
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
  if (!ChartDataMade(state, needed)) return;
  double rss = 0, hwm = 0;
  for (auto _ : state) {
    e2e::XSession session;
    if (!ConnectOrSkip(state, session)) return;
    auto start = Clock::now();
    korvo::Status ran = LaunchViewer(session, viewer, chart, 120s);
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

void BM_StartUpSteps(benchmark::State& state, const std::string& chart, const std::string& needed) {
  if (!ChartDataMade(state, needed)) return;
  std::filesystem::current_path(TARNEL_SOURCE_DIR);
  std::map<std::string, double> totals;
  double firstframe = -1;
  auto lap = [&](const char* step, Clock::time_point& since) {
    auto now = Clock::now();
    totals[step] += std::chrono::duration<double, std::milli>(now - since).count();
    since = now;
  };
  for (auto _ : state) {
    auto start = Clock::now();
    auto since = start;
    HiddenViewerWindow window(state, "Tarnel start-up steps");
    if (!window) return;
    lap("window_ms", since);
    auto config = graph::ConfigFromFile(chart);
    if (!config) {
      state.SkipWithError(config.error().text.c_str());
      return;
    }
    lap("config_ms", since);
    graph::LoadedSeries series = graph::LoadSeries(*config);
    lap("series_ms", since);
    std::optional<graph::Scene> made = NewSceneOrSkip(state);
    if (!made) return;
    graph::Scene& scene = *made;
    lap("pipeline_ms", since);
    scene.chart = graph::BuildChart(*config, std::move(series));
    glFinish();
    lap("plots_ms", since);
    graph::DrawFrame(scene, graph::NewChartView(), 800, 600);
    glfwSwapBuffers(window.get());
    glFinish();
    lap("frame_ms", since);
    if (firstframe < 0) firstframe = totals["frame_ms"];
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    graph::DrawFrame(scene, graph::NewChartView(), 800, 600);
    glfwSwapBuffers(window.get());
    glFinish();
    lap("again_ms", since);
  }
  for (const auto& [step, total] : totals) state.counters[step] = total / double(state.iterations());
  state.counters["first_frame_ms"] = firstframe;
}

void BM_QuitWhileDrawing(benchmark::State& state, const std::string& chart, const std::string& needed) {
  if (!ChartDataMade(state, needed)) return;
  double frames = 0;
  for (auto _ : state) {
    e2e::XSession session;
    if (!ConnectOrSkip(state, session)) return;
    korvo::Status ran = LaunchViewer(session, viewer, chart, 600s);
    if (ran) ran = session.WaitFrames(1, 600s);
    if (ran) ran = session.PressKey(XK_d);
    auto held = Clock::now();
    if (ran) ran = session.WaitFrames(3, 600s);
    auto pressed = Clock::now();
    if (ran) ran = session.PressKey(XK_q);
    korvo::Result<int> status = ran ? session.viewer().WaitExit(600s) : korvo::Result<int>(korvo::Fail(ran.error()));
    auto end = Clock::now();
    if (!status || *status != 0) {
      std::string why = status ? "exit status " + std::to_string(*status) : status.error().text;
      state.SkipWithError(why.c_str());
      return;
    }
    state.SetIterationTime(std::chrono::duration<double>(end - pressed).count());
    frames += std::chrono::duration<double, std::milli>(pressed - held).count() / 3;
  }
  state.counters["frame_ms"] = frames / double(state.iterations());
}

const std::string kLargeChart = std::string(TARNEL_SOURCE_DIR) + "/examples/large/chart.json";
const std::string kLargeData = std::string(TARNEL_SOURCE_DIR) + "/examples/large/points.csv";

BENCHMARK_CAPTURE(BM_StartUp, empty, EmptyChart(), std::string())
    ->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(7);
BENCHMARK_CAPTURE(BM_StartUp, large, kLargeChart, kLargeData)
    ->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK_CAPTURE(BM_StartUpSteps, empty, EmptyChart(), std::string())
    ->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK_CAPTURE(BM_StartUpSteps, large, kLargeChart, kLargeData)
    ->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  graph::KeepFreedMemory();
  if (auto chosen = TakeValueOption(argc, argv, "--viewer=")) viewer = *chosen;
  std::string quitChart = kLargeChart, quitData = kLargeData;
  if (auto chosen = TakeValueOption(argc, argv, "--large-chart=")) {
    quitChart = *chosen;
    quitData.clear();
  }
  benchmark::RegisterBenchmark("BM_QuitWhileDrawing/large", BM_QuitWhileDrawing, quitChart, quitData)
      ->Unit(benchmark::kMillisecond)
      ->UseManualTime()
      ->Iterations(3);
  benchmark::AddCustomContext("viewer", viewer);
  return RunBenchmarks(argc, argv);
}
