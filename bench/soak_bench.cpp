// A long soak of the real viewer: a chart of 1,000,000 points (the large
// example's galaxy, made by examples/large/make-chart.sh) beside a followed
// file, under a stream of random but valid input for --minutes=<n> (first
// argument; 30 by default): movement and zoom keys held and tapped, turns
// and their undoing, F, V, L, Backspace, wheel steps, left and right drags,
// clicks that pick, R (a reload of the whole chart), P (a saved picture,
// removed again so that the disk does not fill) and appends of 1 to 200
// lines to the followed file. The random source has a fixed seed, so every
// run sends the same input.
//
// The viewer's resident memory (VmRSS) is sampled every 10 s; each sample
// is printed as "soak <seconds> s <MB> MB" on standard error, and with
// --verbose (after --minutes) each action as "action <seconds> s <kind>".
// Counters:
// first_MB (the first sample, 10 s after the window came up), at_2min_MB,
// end_MB, peak_after_2min_MB, growth_after_2min_percent (the last sample
// against the sample at 2 minutes), peak_growth_after_2min_percent (the
// largest sample after 2 minutes against the same), actions,
// events (X input events sent), reloads, saves, appended_lines.
#include <unistd.h>

#include <X11/keysym.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench_arguments.h"
#include "child_process.h"
#include "e2e_fixture.h"
#include "x_session.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The soak's length; --minutes=<n> (first argument) changes it.
int soakMinutes = 30;
// --verbose (after --minutes) prints each action with its time as well.
bool verbose = false;
constexpr auto kSampleEvery = 10s;
constexpr auto kSettled = 120s;
// Each step waits this long at most: a reload of the whole chart on a
// shared machine takes seconds.
constexpr auto kPatience = 120s;

// A folder of its own with the galaxy, an empty followed file and the chart.
class SoakScenario {
 public:
  SoakScenario() {
    char pattern[] = "/tmp/tarnel-soak-bench-XXXXXX";
    dir_ = mkdtemp(pattern);
    const std::string make = "bash " TARNEL_SOURCE_DIR "/examples/large/make-chart.sh 1000000 " + dir_ + " >/dev/null";
    made_ = std::system(make.c_str()) == 0;
    std::ofstream(Path("followed.csv"));
    std::ofstream(Path("chart.json")) << R"({
      "CSVSources": [{"Filename": "points.csv", "ColumnNames": ["x", "y", "red", "green", "blue"], "SkipRows": 1},
                     {"Filename": "followed.csv", "ColumnNames": ["fx", "fy"], "Follow": true}],
      "ConstSources": [{"Name": "opaque", "Value": 1}, {"Name": "size", "Value": 0.01}],
      "Plots": [{"Name": "galaxy", "Style": "Scatter", "X": "x", "Y": "y", "R": "red", "G": "green", "B": "blue",
                 "A": "opaque"},
                {"Name": "followed", "Style": "Scatter", "X": "fx", "Y": "fy", "S": "size", "G": "opaque"}]
    })";
  }
  ~SoakScenario() { std::filesystem::remove_all(dir_); }

  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  const std::string& dir() const { return dir_; }
  bool made() const { return made_; }

 private:
  std::string dir_;
  bool made_ = false;
};

// Random input actions, each followed by one frame.
class SoakInput {
 public:
  SoakInput(e2e::XSession& session, SoakScenario& scenario) : session_(session), scenario_(scenario), random_(36) {}

  // The next action; its name in `name`.
  korvo::Status Next(const char*& name) {
    const int kind = Pick(100);
    if (kind < 14) return name = "hold", HoldKey();
    if (kind < 28) return name = "tap", TapKey(Key());
    if (kind < 34) return name = "once", TapKey(kOnceKeys[Pick(std::size(kOnceKeys))]);
    if (kind < 46) return name = "wheel", Wheel();
    if (kind < 54) return name = "pan", Drag(e2e::kLeftButton);
    if (kind < 60) return name = "stretch", Drag(e2e::kRightButton);
    if (kind < 76) return name = "click", Click();
    if (kind < 90) return name = "append", Append();
    if (kind < 95) return name = "save", Save();
    return name = "reload", Reload();
  }

  int events = 0, reloads = 0, saves = 0;
  long appended = 0;

 private:
  static constexpr e2e::KeySymbol kKeys[] = {XK_w, XK_s, XK_a, XK_d, XK_Up, XK_Down, XK_Left, XK_Right, XK_KP_1};
  static constexpr e2e::KeySymbol kOnceKeys[] = {XK_f, XK_v, XK_l, XK_BackSpace};

  int Pick(int count) { return std::uniform_int_distribution<int>(0, count - 1)(random_); }
  int X() { return 20 + Pick(760); }
  int Y() { return 20 + Pick(560); }
  e2e::KeySymbol Key() { return kKeys[Pick(std::size(kKeys))]; }

  korvo::Status HoldKey() {
    events += 2;
    return session_.HoldKey(Key(), 1 + Pick(3), kPatience);
  }

  korvo::Status TapKey(e2e::KeySymbol key) {
    events += 2;
    return session_.TapKey(key);
  }

  korvo::Status Wheel() {
    const int steps = Pick(2) ? 1 + Pick(3) : -1 - Pick(3);
    events += 2 * std::abs(steps);
    return session_.Scroll(steps);
  }

  korvo::Status Drag(int button) {
    int x = X(), y = Y();
    const int steps = 1 + Pick(3);
    events += 3 + steps;
    if (auto moved = session_.MovePointer(x, y); !moved) return moved;
    if (auto pressed = session_.PressButton(button); !pressed) return pressed;
    for (int step = 0; step < steps; ++step) {
      x = std::clamp(x + Pick(81) - 40, 0, 799);
      y = std::clamp(y + Pick(61) - 30, 0, 599);
      if (auto moved = session_.MovePointer(x, y); !moved) return moved;
      if (auto frame = session_.WaitFrames(1, kPatience); !frame) return frame;
    }
    return session_.ReleaseButton(button);
  }

  korvo::Status Click() {
    events += 3;
    return session_.Click(e2e::kLeftButton, X(), Y(), kPatience);
  }

  // 1 to 200 lines in one write, spread over the galaxy's square.
  korvo::Status Append() {
    const int lines = 1 + Pick(200);
    std::string text;
    for (int i = 0; i < lines; ++i)
      text += std::to_string(Pick(2000) / 1000.0 - 1) + "," + std::to_string(Pick(2000) / 1000.0 - 1) + "\n";
    std::ofstream(scenario_.Path("followed.csv"), std::ios::app) << text;
    appended += lines;
    return {};
  }

  // P, then its picture removed once it is saved. Two presses within a
  // second save under one name: each "Saved" line is matched once, after
  // the ones matched before.
  korvo::Status Save() {
    events += 2;
    ++saves;
    if (auto tapped = session_.TapKey(XK_p); !tapped) return tapped;
    auto saved = session_.viewer().WaitForLineMatching(
        [](std::string_view line) { return line.starts_with("Saved "); },
        kPatience);
    if (!saved) return korvo::Fail(saved.error().text);
    for (const auto& entry : std::filesystem::directory_iterator(scenario_.dir()))
      if (entry.path().extension() == ".png") std::filesystem::remove(entry.path());
    return {};
  }

  korvo::Status Reload() {
    events += 2;
    ++reloads;
    return session_.TapKey(XK_r);
  }

  e2e::XSession& session_;
  SoakScenario& scenario_;
  std::mt19937 random_;
};

void BM_Soak(benchmark::State& state) {
  SoakScenario scenario;
  if (!scenario.made()) {
    state.SkipWithError("cannot make the galaxy's points");
    return;
  }
  for (auto _ : state) {
    e2e::ViewerRun run;
    if (korvo::Status started = run.Start("chart.json", {.workdir = scenario.dir()}); !started) {
      state.SkipWithError(started.error().text.c_str());
      return;
    }
    e2e::XSession& session = run.session();
    const pid_t pid = session.viewer().pid();

    std::vector<std::pair<double, double>> samples;  // seconds, MB
    std::mutex mutex;
    std::atomic<bool> stop{false};
    const auto start = Clock::now();
    std::thread sampler([&] {
      for (auto next = start + kSampleEvery; !stop; next += kSampleEvery) {
        while (!stop && Clock::now() < next) std::this_thread::sleep_for(100ms);
        if (stop) break;
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        const double mb = double(e2e::ProcessStatusKib(pid, "VmRSS")) / 1024;
        std::fprintf(stderr, "soak %.0f s %.1f MB\n", seconds, mb);
        std::lock_guard lock(mutex);
        samples.emplace_back(seconds, mb);
      }
    });

    SoakInput input(session, scenario);
    int actions = 0;
    korvo::Status ran;
    const auto end = start + std::chrono::minutes(soakMinutes);
    while (ran && Clock::now() < end) {
      const char* name = "";
      ran = input.Next(name);
      if (verbose)
        std::fprintf(stderr, "action %.1f s %s\n", std::chrono::duration<double>(Clock::now() - start).count(), name);
      if (ran) ran = session.WaitFrames(1, kPatience);
      if (ran && !session.viewer().Running()) ran = korvo::Fail("the viewer ended: " + session.viewer().Describe());
      ++actions;
    }
    stop = true;
    sampler.join();
    auto output = ran ? run.Quit() : korvo::Result<std::string>(korvo::Fail(ran.error().text));
    if (!output) {
      state.SkipWithError(output.error().text.c_str());
      return;
    }
    if (output->find("OpenGL error") != std::string::npos) {
      state.SkipWithError("the viewer reported an OpenGL error");
      return;
    }
    double settled = 0, peak = 0;
    for (const auto& [seconds, mb] : samples) {
      if (seconds <= std::chrono::duration<double>(kSettled).count()) settled = mb;
      else peak = std::max(peak, mb);
    }
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    state.counters["first_MB"] = samples.empty() ? 0 : samples.front().second;
    state.counters["at_2min_MB"] = settled;
    state.counters["end_MB"] = samples.empty() ? 0 : samples.back().second;
    state.counters["peak_after_2min_MB"] = peak;
    const double last = samples.empty() ? 0 : samples.back().second;
    state.counters["growth_after_2min_percent"] = settled > 0 ? (last / settled - 1) * 100 : 0;
    state.counters["peak_growth_after_2min_percent"] = settled > 0 ? (peak / settled - 1) * 100 : 0;
    state.counters["actions"] = actions;
    state.counters["events"] = input.events;
    state.counters["reloads"] = input.reloads;
    state.counters["saves"] = input.saves;
    state.counters["appended_lines"] = double(input.appended);
  }
}

BENCHMARK(BM_Soak)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  if (auto chosen = TakeValueOption(argc, argv, "--minutes=")) soakMinutes = std::stoi(*chosen);
  if (argc > 1 && std::string_view(argv[1]) == "--verbose") {
    verbose = true;
    DropFirstArgument(argc, argv);
  }
  benchmark::AddCustomContext("minutes", std::to_string(soakMinutes));
  return RunBenchmarks(argc, argv);
}
