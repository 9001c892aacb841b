// Resident memory of the viewer at each step of its start-up, in one
// process that starts as the entry does (KeepFreedMemory, hidden 800 x 600
// window, pipeline "graph", the chart) and then draws frames as the frame
// loop does. Counters, in MiB of VmRSS from /proc/self/status:
//
//   window_MB:   after the window and its GL context are made
//   pipeline_MB: after LoadNamedPipeline("graph") (staging made, not drawn)
//   loaded_MB:   after ChartFromConfigFile: series uploaded, plots set up
//   frame1_MB:   after the first frame (its clear is whole)
//   frame3_MB:   after 3 frames
//   frame25_MB:  after 25 frames, where the driver's memory for drawing has
//                stopped growing (at 10,000,000 points after about 16)
//   peak_MB:     VmHWM at the end
//   floats_MB:   the values of the chart's CSV series (points x columns x 4
//                bytes), counted from the plots' point counts and channels
//
// The chart is the first argument (--chart=<path>, relative paths from the
// working directory), by default examples/large/chart.json, whose CSV path
// is relative to the repository's top: run from there. One iteration: the
// steps happen once per process. --release-freed-memory (before it) leaves
// malloc's defaults instead of KeepFreedMemory, to show what keeping freed
// memory costs in resident memory.
#include <benchmark/benchmark.h>

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <set>
#include <string>

#include "bench_arguments.h"
#include "child_process.h"
#include "graph/draw/chart.h"
#include "graph/draw/frame.h"
#include "korvo/gl.h"
#include "korvo/pipeline.h"
#include "korvo/vbo.h"
#include "viewer_fixture.h"

namespace {

// The chart measured: set once from the command line, before the run.
std::string chartpath = "examples/large/chart.json";

// Of this process, in MiB.
double StatusMib(const char* field) { return double(e2e::ProcessStatusKib(0, field)) / 1024; }

void BM_Memory(benchmark::State& state) {
  for (auto _ : state) {
    HiddenViewerWindow window(state, "Tarnel memory benchmark");
    if (!window) return;
    glfwSwapInterval(0);
    state.counters["window_MB"] = StatusMib("VmRSS");

    std::optional<graph::Scene> made = NewSceneOrSkip(state);
    if (!made) return;
    graph::Scene& scene = *made;
    state.counters["pipeline_MB"] = StatusMib("VmRSS");

    auto chart = graph::ChartFromConfigFile(chartpath);
    if (!chart) {
      state.SkipWithError(chart.error().text.c_str());
      return;
    }
    scene.chart = std::move(*chart);
    glFinish();
    state.counters["loaded_MB"] = StatusMib("VmRSS");

    // Each CSV series a plot uses, once: its values were uploaded.
    std::set<std::string> counted;
    double floats = 0;
    for (const graph::Plot& plot : scene.chart.Plots)
      for (const std::string& name : plot.Values) {
        auto found = scene.chart.Data.find(name);
        if (found == scene.chart.Data.end() || !counted.insert(name).second) continue;
        if (auto* values = dynamic_cast<const graph::DataSeriesArr*>(found->second.get()))
          floats += double(values->NumValues()) * 4;
      }
    state.counters["floats_MB"] = floats / (1 << 20);

    graph::ChartView view = graph::NewChartView();
    for (int frame = 1; frame <= 25; ++frame) {
      graph::DrawFrame(scene, view, 800, 600);
      glfwSwapBuffers(window.get());
      glFinish();
      if (frame == 1 || frame == 3 || frame == 25)
        state.counters["frame" + std::to_string(frame) + "_MB"] = StatusMib("VmRSS");
    }
    state.counters["peak_MB"] = StatusMib("VmHWM");
  }
}

BENCHMARK(BM_Memory)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

// Memory kept in the process counts as resident, so the run starts as the
// entry does.
int main(int argc, char** argv) {
  ApplyFreedMemoryOption(argc, argv);
  if (auto chosen = TakeValueOption(argc, argv, "--chart=")) chartpath = *chosen;
  benchmark::AddCustomContext("chart", chartpath);
  return RunBenchmarks(argc, argv);
}
