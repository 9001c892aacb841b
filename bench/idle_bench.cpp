// The viewer left alone: how much processor time it takes, and how many
// frames it draws, while nothing happens. Each iteration starts the real
// tarnel binary on an X display through the end-to-end harness, waits for
// its window and first frame, then for a quiet stretch of 3 s (the
// start-up is over; a frame of 1,000,000 points can take seconds on a
// loaded machine), and watches it for 10 s; then kills it.
//
//   demo:  examples/demo/chart.json
//   large: examples/large/chart.json (skipped when its CSV file is missing)
//
// Counters: cpu_percent, the process's processor time (all threads, from
// /proc/<pid>/stat, 10 ms ticks) over the 10 s as a percentage of one
// core; frames, the frames drawn meanwhile (buffer swaps seen as damage).
// HeldUp: frames per second while Up is held on the demo chart (fps), 5 s
// with the key down after the same start.
//
// --viewer=<path> (first argument) measures another build.
#include <X11/keysym.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "bench_arguments.h"
#include "child_process.h"
#include "e2e_fixture.h"
#include "viewer_fixture.h"
#include "x_session.h"

namespace {

using namespace std::chrono_literals;

constexpr auto kWatch = 10s;

// The viewer measured: set once from the command line, before any run.
std::string viewer = TARNEL_BINARY;

// Starts the viewer on chart and waits for the end of its start-up (see the
// header). Fails with the harness's error text.
korvo::Status StartQuiet(e2e::XSession& session, const std::string& chart) {
  korvo::Status ran = e2e::ConnectWhenServerAccepts(session);
  if (ran) ran = LaunchViewer(session, viewer, chart, 120s);
  // No repaint is asked for: its frame could fall into the watch. Waits
  // for the first frame, then until a stretch of 3 s passes without a
  // frame and with less than 0.1 s of processor time (a frame still
  // being drawn takes more); a viewer that never gets there is measured
  // as it is after 6 stretches.
  int seen = 0;
  for (int stretch = 0; ran && stretch < 6; ++stretch) {
    const double before = e2e::ProcessCpuSeconds(session.viewer().pid());
    auto counted = session.CountFramesDuring(3s);
    if (!counted) {
      ran = korvo::Fail(counted.error().text);
      break;
    }
    seen += *counted;
    if (seen > 0 && *counted == 0 && e2e::ProcessCpuSeconds(session.viewer().pid()) - before < 0.1) break;
  }
  return ran;
}

void BM_Idle(benchmark::State& state, const std::string& chart, const std::string& needed) {
  if (!ChartDataMade(state, needed)) return;
  double cpu = 0, frames = 0;
  for (auto _ : state) {
    e2e::XSession session;
    if (korvo::Status ran = StartQuiet(session, chart); !ran) {
      state.SkipWithError(ran.error().text.c_str());
      return;
    }
    const pid_t pid = session.viewer().pid();
    const double before = e2e::ProcessCpuSeconds(pid);
    auto counted = session.CountFramesDuring(kWatch);
    const double after = e2e::ProcessCpuSeconds(pid);
    if (!counted) {
      state.SkipWithError(counted.error().text.c_str());
      return;
    }
    state.SetIterationTime(std::chrono::duration<double>(kWatch).count());
    cpu += (after - before) / std::chrono::duration<double>(kWatch).count() * 100;
    frames += *counted;
    session.viewer().Kill();
  }
  state.counters["cpu_percent"] = cpu / double(state.iterations());
  state.counters["frames"] = frames / double(state.iterations());
}

// The frame rate while Up is held on the demo chart: frames drawn over 5 s
// with the key down (fps counter). Frames on demand must keep it.
void BM_HeldUp(benchmark::State& state) {
  constexpr auto kHeld = 5s;
  double fps = 0;
  for (auto _ : state) {
    e2e::XSession session;
    korvo::Status ran = StartQuiet(session, "examples/demo/chart.json");
    korvo::Result<int> counted = korvo::Fail("not started");
    if (ran) counted = session.CountFramesDuring(kHeld, [&] { return session.PressKey(XK_Up); });
    if (ran) ran = session.ReleaseKey(XK_Up);
    if (!ran || !counted) {
      state.SkipWithError((ran ? counted.error() : ran.error()).text.c_str());
      return;
    }
    state.SetIterationTime(std::chrono::duration<double>(kHeld).count());
    fps += *counted / std::chrono::duration<double>(kHeld).count();
    session.viewer().Kill();
  }
  state.counters["fps"] = fps / double(state.iterations());
}

const std::string kDemoChart = "examples/demo/chart.json";
const std::string kLargeChart = "examples/large/chart.json";
const std::string kLargeData = std::string(TARNEL_SOURCE_DIR) + "/examples/large/points.csv";

BENCHMARK_CAPTURE(BM_Idle, demo, kDemoChart, std::string())
    ->Unit(benchmark::kSecond)->UseManualTime()->Iterations(2);
BENCHMARK_CAPTURE(BM_Idle, large, kLargeChart, kLargeData)
    ->Unit(benchmark::kSecond)->UseManualTime()->Iterations(2);
BENCHMARK(BM_HeldUp)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(2);

}  // namespace

int main(int argc, char** argv) {
  if (auto chosen = TakeValueOption(argc, argv, "--viewer=")) viewer = *chosen;
  benchmark::AddCustomContext("viewer", viewer);
  return RunBenchmarks(argc, argv);
}
