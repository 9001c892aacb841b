// What a log axis costs: resident memory of the viewer's process with a
// chart of 1,000,000 points (a line over X and Y, Y spanning six decades,
// every 1000th value 0) before and after Shift+Y, after Shift+Y back and
// after Shift+Y again, each after three frames; and the time of the first
// toggle with its frame, which makes the log copy of Y. The process starts
// as the entry does (KeepFreedMemory, hidden 800 x 600 window, pipeline
// "graph"). Counters, in MiB of VmRSS from /proc/self/status:
//
//   linear_MB: the chart drawn on linear axes
//   log_MB:    after the toggle to a log y axis (the copy made)
//   back_MB:   after the toggle back (the copy kept)
//   again_MB:  after the toggle to log again (no second copy)
//   copy_MB:   the copy's values: points x 4 bytes
//
// The iteration's time is the first toggle and its frame.
#include <benchmark/benchmark.h>

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench_arguments.h"
#include "child_process.h"
#include "graph/app/log_keys.h"
#include "graph/draw/chart.h"
#include "graph/draw/frame.h"
#include "korvo/gl.h"
#include "viewer_fixture.h"

namespace {

constexpr size_t kPoints = 1000000;

double StatusMib(const char* field) { return double(e2e::ProcessStatusKib(0, field)) / 1024; }

// The chart: x from -1 to 1, y = 10^(6 i / n) with every 1000th value 0.
void BuildChart(graph::Chart& chart) {
  std::vector<float> x(kPoints), y(kPoints);
  for (size_t i = 0; i < kPoints; ++i) {
    x[i] = float(2.0 * double(i) / kPoints - 1);
    y[i] = i % 1000 == 0 ? 0.0f : float(std::pow(10.0, 6.0 * double(i) / kPoints));
  }
  chart.Data.emplace("x", std::make_unique<graph::DataSeriesArr>(std::move(x)));
  chart.Data.emplace("y", std::make_unique<graph::DataSeriesArr>(std::move(y)));
  chart.Data.emplace("Zero", std::make_unique<graph::DataSeriesConst>(0.0f));
  chart.Data.emplace("one", std::make_unique<graph::DataSeriesConst>(1.0f));
  graph::Plot plot;
  plot.Style = "Line";
  plot.Name = "line";
  plot.Values = {"x", "y", "Zero", "Zero", "one", "one", "Zero", "one"};
  plot.SetupVAO(chart.Data);
  chart.Plots.push_back(plot);
}

void BM_LogAxes(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    HiddenViewerWindow window(state, "Tarnel log axes benchmark");
    if (!window) return;
    glfwSwapInterval(0);
    std::optional<graph::Scene> made = NewSceneOrSkip(state);
    if (!made) return;
    graph::Scene& scene = *made;
    BuildChart(scene.chart);
    graph::ChartView view = graph::NewChartView();
    graph::LogToggles toggles;
    graph::KeyPresses shifty;
    shifty.logy = 1;
    auto frames = [&] {
      for (int frame = 0; frame < 3; ++frame) {
        graph::DrawFrame(scene, view, 800, 600);
        glfwSwapBuffers(window.get());
        glFinish();
      }
    };
    frames();
    state.counters["linear_MB"] = StatusMib("VmRSS");

    state.ResumeTiming();
    graph::ApplyLogKeys(shifty, scene, view, toggles);
    graph::DrawFrame(scene, view, 800, 600);
    glFinish();
    state.PauseTiming();
    frames();
    state.counters["log_MB"] = StatusMib("VmRSS");
    graph::ApplyLogKeys(shifty, scene, view, toggles);
    frames();
    state.counters["back_MB"] = StatusMib("VmRSS");
    graph::ApplyLogKeys(shifty, scene, view, toggles);
    frames();
    state.counters["again_MB"] = StatusMib("VmRSS");
    state.counters["copy_MB"] = double(kPoints * sizeof(float)) / (1 << 20);
    state.ResumeTiming();
  }
}

BENCHMARK(BM_LogAxes)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

// Memory kept in the process counts as resident, so the run starts as the
// entry does.
int main(int argc, char** argv) {
  ApplyFreedMemoryOption(argc, argv);
  return RunBenchmarks(argc, argv);
}
