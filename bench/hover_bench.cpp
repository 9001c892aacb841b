// Cost of the values under the cursor at 1,000,000 points: two scatter
// plots of 500,000 smallest squares each, scattered over a hidden 800 x 600
// window (one over its upper half, one over its lower half), with the
// readout on and the cursor near the middle row, where both are listed.
//
//   BM_HoverUpdate: one UpdateHover after the cursor moved (the 17 x 17 ids
//                   around it read back, the nearest point of each plot
//                   found and its entry made), on the frame last drawn,
//                   alternating between two places so that every update
//                   searches and changes the list
//   BM_HoverFrame/listed, /empty: one frame (DrawFrame, swap, glFinish)
//                   with the two plots' entries listed, and with none
//   BM_ListOnEmptyChart/listed, /none: the same without the points: frames
//                   of a chart without plots, with those two entries
//                   listed and without, where the list's share is not lost
//                   in the noise of the points
//   BM_WholeIdRead: the whole id attachment read back (64 MiB), which a
//                   search does not do, for comparison
//
// An update costs the search plus what listing the entries adds to the
// frame it needs: BM_HoverUpdate + (listed - empty). Times are wall clock
// (manual timing) with the median beside the mean; swap interval 0.
#include <benchmark/benchmark.h>

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench_arguments.h"
#include "graph/draw/frame.h"
#include "graph/draw/hover.h"
#include "korvo/gl.h"

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr size_t kPointsPerPlot = 500'000;

GLFWwindow* window = nullptr;

void NeedWindow() {
  if (window) return;
  if (!glfwInit()) {
    std::fprintf(stderr, "the hover benchmark needs an X display (run it under xvfb-run)\n");
    std::exit(1);
  }
  glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
  window = glfwCreateWindow(kWidth, kHeight, "Tarnel hover benchmark", nullptr, nullptr);
  if (!window) {
    std::fprintf(stderr, "cannot create the window and its GL context\n");
    std::exit(1);
  }
  glfwMakeContextCurrent(window);
  glfwSwapInterval(0);
}

// The scene, made once: plot "green" and plot "blue", their points
// uniform over -0.95 to 0.95 in x and over the upper (green) or lower
// (blue) half of that in y, so that around the window's middle row both
// plots have points.
graph::Scene& TheScene() {
  static std::unique_ptr<graph::Scene> scene;
  if (scene) return *scene;
  NeedWindow();
  korvo::Result<graph::Scene> made = graph::NewScene();
  if (!made) {
    std::fprintf(stderr, "%s\n", made.error().text.c_str());
    std::exit(1);
  }
  scene = std::make_unique<graph::Scene>(std::move(*made));
  graph::SeriesMap& data = scene->chart.Data;
  data.emplace("Zero", std::make_unique<graph::DataSeriesConst>(0.0f));
  data.emplace("One", std::make_unique<graph::DataSeriesConst>(1.0f));
  std::mt19937 random(7);
  std::uniform_real_distribution<float> uniform(-0.95f, 0.95f), upper(0.0f, 0.95f);
  for (const char* name : {"green", "blue"}) {
    const bool green = std::string(name) == "green";
    std::vector<float> x(kPointsPerPlot), y(kPointsPerPlot);
    for (size_t i = 0; i < kPointsPerPlot; ++i) {
      x[i] = uniform(random);
      y[i] = green ? upper(random) : -upper(random);
    }
    const std::string xs = std::string(name) + "x", ys = std::string(name) + "y";
    data.emplace(xs, std::make_unique<graph::DataSeriesArr>(std::move(x)));
    data.emplace(ys, std::make_unique<graph::DataSeriesArr>(std::move(y)));
    graph::Plot plot;
    plot.Name = name;
    plot.Style = "Scatter";
    plot.Values = {xs, ys, "Zero", "Zero", "Zero", green ? "One" : "Zero", green ? "Zero" : "One", "One"};
    plot.SetupVAO(data);
    scene->chart.Plots.push_back(plot);
  }
  scene->readout.on = true;
  return *scene;
}

void Frame(graph::Scene& scene) {
  graph::DrawFrame(scene, graph::NewChartView(), kWidth, kHeight);
  glfwSwapBuffers(window);
  glFinish();
}

// An input whose cursor the benchmark places.
class PlacedCursor final : public graph::InputSource {
 public:
  bool KeyPressed(int) override { return false; }
  bool ButtonPressed(int) override { return false; }
  graph::CursorPosition Cursor() override { return position; }
  graph::CursorPosition position{0, 0};
};

double Median(std::vector<double> values) {
  std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
  return values[values.size() / 2];
}

// CPU time of the whole process, the driver's rasteriser threads included.
double ProcessCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// Times each run, reporting the median beside the mean, and the median CPU
// time of the whole process (on a loaded machine steadier than wall-clock
// time, since time spent waiting for a core does not count).
template <class Fn>
void Time(benchmark::State& state, const Fn& run) {
  std::vector<double> times, cpu;
  times.reserve(size_t(state.max_iterations));
  cpu.reserve(size_t(state.max_iterations));
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const double cpustart = ProcessCpuSeconds();
    run();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    cpu.push_back(ProcessCpuSeconds() - cpustart);
    state.SetIterationTime(seconds);
    times.push_back(seconds);
  }
  if (times.empty()) return;
  state.counters["median_ms"] = Median(times) * 1000;
  state.counters["cpu_ms"] = Median(cpu) * 1000;
}

void BM_HoverUpdate(benchmark::State& state) {
  graph::Scene& scene = TheScene();
  for (int warmup = 0; warmup < 3; ++warmup) Frame(scene);
  PlacedCursor input;
  const graph::MouseState mouse;
  const graph::CursorPosition places[2] = {{400.5, 300.5}, {420.5, 299.5}};
  size_t listed = 0, changed = 0, updates = 0;
  Time(state, [&] {
    input.position = places[updates % 2];
    changed += graph::UpdateHover(scene.hover, scene.chart, scene.pipeline, scene.readout, input, mouse, kWidth,
                                  kHeight);
    listed += scene.hover.shown.size();
    ++updates;
  });
  state.counters["plots_listed"] = double(listed) / double(updates);
  state.counters["changed"] = double(changed) / double(updates);
  if (glGetError() != GL_NO_ERROR) state.SkipWithError("GL error");
}

void BM_HoverFrame(benchmark::State& state, bool listed) {
  graph::Scene& scene = TheScene();
  PlacedCursor input;
  input.position = {400.5, 300.5};
  Frame(scene);
  scene.hover.shown.clear();
  if (listed) {
    graph::UpdateHover(scene.hover, scene.chart, scene.pipeline, scene.readout, input, graph::MouseState{}, kWidth,
                       kHeight);
  }
  state.counters["plots_listed"] = double(scene.hover.shown.size());
  for (int warmup = 0; warmup < 3; ++warmup) Frame(scene);
  Time(state, [&] { Frame(scene); });
  if (glGetError() != GL_NO_ERROR) state.SkipWithError("GL error");
}

// The list's own share of a frame, told apart from the noise of frames of
// 1M points: frames of a chart without plots (clear, axes, copy), without
// and with the two entries BM_HoverFrame/listed shows.
void BM_ListOnEmptyChart(benchmark::State& state, bool listed) {
  graph::Scene& full = TheScene();
  static std::unique_ptr<graph::Scene> scene;
  if (!scene) {
    korvo::Result<graph::Scene> made = graph::NewScene();
    if (!made) {
      std::fprintf(stderr, "%s\n", made.error().text.c_str());
      std::exit(1);
    }
    scene = std::make_unique<graph::Scene>(std::move(*made));
    scene->readout.on = true;
  }
  PlacedCursor input;
  input.position = {400.5, 300.5};
  Frame(full);
  full.hover.shown.clear();
  graph::UpdateHover(full.hover, full.chart, full.pipeline, full.readout, input, graph::MouseState{}, kWidth,
                     kHeight);
  scene->hover.shown = listed ? full.hover.shown : std::vector<graph::HoverEntry>{};
  state.counters["plots_listed"] = double(scene->hover.shown.size());
  for (int warmup = 0; warmup < 3; ++warmup) Frame(*scene);
  Time(state, [&] { Frame(*scene); });
  if (glGetError() != GL_NO_ERROR) state.SkipWithError("GL error");
}

void BM_WholeIdRead(benchmark::State& state) {
  graph::Scene& scene = TheScene();
  Frame(scene);
  const korvo::Fbo& staging = scene.pipeline.Fbos.at("staging");
  Time(state, [&] { benchmark::DoNotOptimize(staging.ReadUint32(1)); });
}

BENCHMARK(BM_HoverUpdate)->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(200);
BENCHMARK_CAPTURE(BM_HoverFrame, empty, false)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(30);
BENCHMARK_CAPTURE(BM_HoverFrame, listed, true)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(30);
BENCHMARK_CAPTURE(BM_ListOnEmptyChart, none, false)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(100);
BENCHMARK_CAPTURE(BM_ListOnEmptyChart, listed, true)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(100);
BENCHMARK(BM_WholeIdRead)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  ApplyFreedMemoryOption(argc, argv);
  NeedWindow();
  benchmark::AddCustomContext("GL_RENDERER", reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
  return RunBenchmarks(argc, argv);
}
