// Following a growing file beside a large chart: a writer appends 10,000
// lines per second, 100 lines every 10 ms, to a followed file while a
// scatter plot of 1,000,000 points is on screen.
//
// Appending (in the process, a hidden GL window, no drawing): the
// follower and the appends of the viewer over 5 s of writing. Counters:
// written_MB, the bytes written; read_per_written, the bytes the follower
// read divided by those written (1 when nothing is read twice);
// uploaded_per_new, the bytes uploaded to GL buffers divided by 4 bytes
// per new value (1 when nothing is uploaded twice); copied_MB, the bytes
// the GL copied from outgrown buffers to their doubled successors;
// grown, how many buffers were replaced; cpu_percent, the processor time
// of the whole process over the 5 s (follower, appends and the writer
// itself) in % of one core. Then, the writer still writing,
// 20 marker lines written alone: append_latency_ms_median and _max, from
// the write until the marker's values are in the buffers, ready for the
// next frame.
//
// Viewer (the real binary through the end-to-end harness): after its
// start-up, 20 frames asked for by repaint requests give the processor
// time of one frame of the chart (frame_cpu_ms), and 20 more right after
// the 10 s of writing below, with all the points followed so far drawn too
// (frame_cpu_ms_after). Then 10 s of
// writing: cpu_percent, the process's processor time over those 10 s in %
// of one core; frames, the frames drawn meanwhile;
// beyond_drawing_percent_at_most and _at_least, cpu_percent less frames x
// frame_cpu_ms (the cheapest frame) or x frame_cpu_ms_after (the dearest),
// which bracket the processor time not spent drawing;
// beyond_drawing_percent_estimate, the same with the mean of the two
// frame times: the followed points, and with them the cost of a frame,
// grow evenly over the 10 s, and the frames are spread evenly over them;
// main_thread_switches_per_write, the main thread's voluntary context
// switches (its waits: for events, for the X server) per write of the
// writer; rchar_per_written, the bytes
// the process read by system calls (/proc/<pid>/io rchar: the file, X
// events, inotify) divided by the bytes written. Last, with the writing
// going on, 10 marker points, each written alone in an empty part of the
// window: latency_ms_median and latency_ms_max, from the write until a
// pixel read from the window shows the marker (the reads poll the window
// every 2 ms or so; each takes a round trip to the X server).
//
// --large-points=<n> (first argument) draws n points instead of 1,000,000.
//
// A burst (the real viewer): a file of 500 MB of lines (--burst-mb=<n>,
// first or after --large-points, changes it) appended to a followed file
// in writes of 128 KiB, as `cat burst.csv >> followed.csv` does, with
// nothing else on the chart (a scatter plot of the smallest squares).
// Until the burst's last line shows in the window, once a second (or at
// once when the last step took longer), a click on the first point
// (press, three frames, so that the viewer saw it pressed, release) or P,
// in turn: click_ms_median / _max from the release until the pick's line,
// save_ms_median / _max from P until its "Saved" line. write_s, the
// copy's time; taken_s, from the copy's start until the burst's last line
// shows (the window is read after each click or P, and every 50 ms while
// waiting for the next); picked_minus_lines, the index a pick of that
// last point prints less the lines before it (0 when no line was lost).
// Last, the same burst once more and Q after 3 s of it: quit_ms, from Q
// until the viewer's end.
#include <fcntl.h>
#include <unistd.h>

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <X11/keysym.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench_arguments.h"
#include "child_process.h"
#include "e2e_fixture.h"
#include "graph/data/follow_watch.h"
#include "graph/draw/chart.h"
#include "graph/draw/followed_series.h"
#include "x_session.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int kLinesPerStep = 100;
constexpr auto kStep = 10ms;
// The large chart's points; --large-points=<n> (first argument) changes it.
int largePoints = 1000000;

// A folder of its own with the large chart's CSV file (points in the lower
// half of the window), an empty followed file and the chart.
class Scenario {
 public:
  Scenario() {
    char pattern[] = "/tmp/tarnel-follow-bench-XXXXXX";
    dir_ = mkdtemp(pattern);
    std::mt19937 random(7);
    std::uniform_real_distribution<float> across(-1, 1), down(-1, -0.1f);
    std::string text;
    for (int i = 0; i < largePoints; ++i) text += std::to_string(across(random)) + "," + std::to_string(down(random)) + "\n";
    std::ofstream(Path("large.csv")) << text;
    std::ofstream(Path("followed.csv"));
    std::ofstream(Path("chart.json")) << R"({
      "CSVSources": [{"Filename": "large.csv", "ColumnNames": ["lx", "ly"]},
                     {"Filename": "followed.csv", "ColumnNames": ["fx", "fy"], "Follow": true}],
      "ConstSources": [{"Name": "one", "Value": 1}, {"Name": "size", "Value": 0.01}],
      "Plots": [{"Name": "large", "Style": "Scatter", "X": "lx", "Y": "ly", "B": "one"},
                {"Name": "followed", "Style": "Scatter", "X": "fx", "Y": "fy", "S": "size", "G": "one"}]
    })";
  }
  ~Scenario() { std::filesystem::remove_all(dir_); }

  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  const std::string& dir() const { return dir_; }

  // Appends text in one write.
  void Append(const std::string& text) {
    const int file = open(Path("followed.csv").c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (file < 0) return;
    if (write(file, text.data(), text.size()) == ssize_t(text.size())) {
      written += text.size();
      ++writes;
    }
    close(file);
  }

  std::atomic<uint64_t> written{0};
  std::atomic<uint64_t> writes{0};

 private:
  std::string dir_;
};

// Writes 100 lines every 10 ms, along y 0.2 to 0.4, until stopped.
class Writer {
 public:
  explicit Writer(Scenario& scenario)
      : thread_([this, &scenario] {
          auto next = Clock::now();
          for (uint64_t line = 0; !stop_;) {
            std::string text;
            for (int i = 0; i < kLinesPerStep; ++i, ++line)
              text += std::to_string(double(line % 20000) / 10000 - 1) + "," +
                      std::to_string(0.2 + double(line % 97) / 485) + "\n";
            scenario.Append(text);
            next += kStep;
            std::this_thread::sleep_until(next);
          }
        }) {}
  ~Writer() {
    stop_ = true;
    thread_.join();
  }

 private:
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// ---- Appending, in the process --------------------------------------------

void BM_Appending(benchmark::State& state) {
  if (!glfwInit()) {
    state.SkipWithError("no display");
    return;
  }
  glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
  GLFWwindow* window = glfwCreateWindow(800, 600, "follow_bench", nullptr, nullptr);
  if (!window) {
    state.SkipWithError("no GL context");
    return;
  }
  glfwMakeContextCurrent(window);
  Scenario scenario;
  graph::Config config;
  for (auto _ : state) {
    graph::Chart chart;
    std::vector<float> large(largePoints);
    for (int i = 0; i < largePoints; ++i) large[i] = float(i) / largePoints;
    chart.Data.emplace("lx", std::make_unique<graph::DataSeriesArr>(large));
    chart.Data.emplace("ly", std::make_unique<graph::DataSeriesArr>(large));
    graph::CSVSource followed{"followed.csv", {"fx", "fy"}, "", 0, 0, true};
    followed.Filename = scenario.Path("followed.csv");
    if (auto registered = graph::RegisterFollowedSource(followed, 0, chart.Data); !registered) {
      state.SkipWithError(registered.error().text.c_str());
      return;
    }
    chart.Data.emplace("Zero", std::make_unique<graph::DataSeriesConst>(0.0f));
    for (const char* x : {"lx", "fx"}) {
      graph::Plot plot;
      plot.Style = "Scatter";
      plot.Values = {x, x[0] == 'l' ? "ly" : "fy", "Zero", "Zero", "Zero", "Zero", "Zero", "Zero"};
      plot.SetupVAO(chart.Data);
      chart.Plots.push_back(plot);
    }
    std::filesystem::resize_file(scenario.Path("followed.csv"), 0);
    scenario.written = 0;

    std::mutex mutex;
    std::condition_variable woken;
    bool due = false;
    graph::FileFollower follower({{0, followed}}, [&] {
      std::lock_guard lock(mutex);
      due = true;
      woken.notify_one();
    });
    graph::AppendCounters counters;
    uint64_t values = 0;
    // Takes what waits and appends it; true when x holds marker.
    auto apply = [&](float marker) {
      std::unique_lock lock(mutex);
      woken.wait_for(lock, 50ms, [&] { return due; });
      due = false;
      lock.unlock();
      bool seen = false;
      for (auto& [index, batch] : follower.Take()) {
        for (const auto& column : batch.columns) values += column.size();
        if (!batch.columns.empty())
          seen = seen || std::find(batch.columns[0].begin(), batch.columns[0].end(), marker) != batch.columns[0].end();
        graph::AppendBatch(chart, index, batch, counters);
      }
      graph::UpdatePlots(chart);
      return seen;
    };
    std::vector<double> latencies;
    double cpu = 0;
    {
      Writer writer(scenario);
      const double cpuBefore = e2e::ProcessCpuSeconds(getpid());
      const auto end = Clock::now() + 5s;
      while (Clock::now() < end) apply(0);
      cpu = e2e::ProcessCpuSeconds(getpid()) - cpuBefore;
      // Markers written beside the running writer: from the write to their
      // values in the buffers, ready for the next frame.
      for (int k = 1; k <= 20; ++k) {
        const auto start = Clock::now();
        scenario.Append(std::to_string(1000 + k) + ",0\n");
        while (!apply(float(1000 + k)) && Clock::now() - start < 5s) {
        }
        latencies.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
      }
    }
    // What the writer wrote last is read once the follower sees it.
    for (auto deadline = Clock::now() + 2s; follower.BytesRead() < scenario.written && Clock::now() < deadline;)
      std::this_thread::sleep_for(1ms);
    for (auto& [index, batch] : follower.Take()) {
      for (const auto& column : batch.columns) values += column.size();
      graph::AppendBatch(chart, index, batch, counters);
    }
    state.counters["cpu_percent"] = cpu / 5 * 100;
    state.counters["written_MB"] = double(scenario.written) / 1e6;
    state.counters["read_per_written"] = double(follower.BytesRead()) / double(scenario.written);
    state.counters["uploaded_per_new"] = double(counters.uploadedbytes) / double(values * sizeof(float));
    state.counters["copied_MB"] = double(counters.copiedbytes) / 1e6;
    state.counters["grown"] = double(counters.grownbuffers);
    state.counters["points"] = double(chart.Plots[1].NumData);
    std::sort(latencies.begin(), latencies.end());
    state.counters["append_latency_ms_median"] = latencies[latencies.size() / 2];
    state.counters["append_latency_ms_max"] = latencies.back();
  }
  glfwDestroyWindow(window);
}

// ---- The viewer -------------------------------------------------------------

// Bytes the process has read by system calls (/proc/<pid>/io rchar).
double ReadChars(pid_t pid) {
  std::ifstream io("/proc/" + std::to_string(pid) + "/io");
  std::string key;
  double value = -1;
  while (io >> key >> value)
    if (key == "rchar:") return value;
  return -1;
}

// The voluntary context switches of the process's main thread so far.
double MainThreadSwitches(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.starts_with("voluntary_ctxt_switches:")) return std::stod(line.substr(line.find(':') + 1));
  return -1;
}

// The middle value.
double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

void BM_Viewer(benchmark::State& state) {
  Scenario scenario;
  for (auto _ : state) {
    e2e::XSession session;
    korvo::Status ran = e2e::ConnectWhenServerAccepts(session);
    if (ran) ran = session.Launch({.program = TARNEL_BINARY, .args = {"chart.json"}, .workdir = scenario.dir()});
    if (ran) ran = session.WaitForWindow("Tarnel", 120s);
    // The end of start-up: a stretch of 2 s without a frame.
    for (int stretch = 0; ran && stretch < 30; ++stretch) {
      auto frames = session.CountFramesDuring(2s);
      if (!frames) ran = korvo::Fail(frames.error().text);
      if (frames && *frames == 0) break;
    }
    const pid_t pid = session.viewer().pid();
    // One frame's processor time.
    constexpr int kFrames = 20;
    const double before = e2e::ProcessCpuSeconds(pid);
    if (ran) ran = session.WaitFrames(kFrames, 120s);
    const double frame = (e2e::ProcessCpuSeconds(pid) - before) / kFrames;
    if (!ran) {
      state.SkipWithError(ran.error().text.c_str());
      return;
    }

    std::optional<Writer> writer(std::in_place, scenario);
    const uint64_t written = scenario.written, writes = scenario.writes;
    const double cpu = e2e::ProcessCpuSeconds(pid), chars = ReadChars(pid), switches = MainThreadSwitches(pid);
    auto frames = session.CountFramesDuring(10s);
    const double cpuAfter = e2e::ProcessCpuSeconds(pid), charsAfter = ReadChars(pid);
    const double switchesAfter = MainThreadSwitches(pid);
    const uint64_t writtenAfter = scenario.written, writesAfter = scenario.writes;
    if (!frames) {
      state.SkipWithError(frames.error().text.c_str());
      return;
    }

    // The frames while following drew the points followed so far as well,
    // up to all of them at the end: one frame's time again, with all.
    writer.reset();
    const double beforeLast = e2e::ProcessCpuSeconds(pid);
    if (korvo::Status drawn = session.WaitFrames(kFrames, 120s); !drawn) {
      state.SkipWithError(drawn.error().text.c_str());
      return;
    }
    const double frameLast = (e2e::ProcessCpuSeconds(pid) - beforeLast) / kFrames;

    writer.emplace(scenario);
    std::vector<double> latencies;
    for (int k = 0; k < 10; ++k) {
      // Marker k at (-0.9 + 0.18 k, 0.8): window pixel (40 + 72 k, 60).
      const int x = 40 + 72 * k, y = 60;
      const auto start = Clock::now();
      scenario.Append(std::to_string(-0.9 + 0.18 * k) + ",0.8\n");
      for (;;) {
        auto pixel = session.Pixel(x, y);
        if (pixel && e2e::Near(*pixel, {0, 255, 0})) break;
        if (Clock::now() - start > 5s) break;
        // Reads back to back would keep the X server from taking frames.
        std::this_thread::sleep_for(2ms);
      }
      latencies.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
      std::this_thread::sleep_for(100ms);
    }
    session.viewer().Kill();
    state.SetIterationTime(10);
    state.counters["frame_cpu_ms"] = frame * 1000;
    state.counters["frame_cpu_ms_after"] = frameLast * 1000;
    state.counters["cpu_percent"] = (cpuAfter - cpu) / 10 * 100;
    state.counters["frames"] = *frames;
    // Each frame cost at least the first and at most the last frame time.
    state.counters["beyond_drawing_percent_at_most"] = ((cpuAfter - cpu) - *frames * frame) / 10 * 100;
    state.counters["beyond_drawing_percent_at_least"] = ((cpuAfter - cpu) - *frames * frameLast) / 10 * 100;
    state.counters["beyond_drawing_percent_estimate"] =
        ((cpuAfter - cpu) - *frames * (frame + frameLast) / 2) / 10 * 100;
    state.counters["main_thread_switches_per_write"] = (switchesAfter - switches) / double(writesAfter - writes);
    state.counters["rchar_per_written"] = (charsAfter - chars) / double(writtenAfter - written);
    state.counters["latency_ms_median"] = Median(latencies);
    state.counters["latency_ms_max"] = *std::max_element(latencies.begin(), latencies.end());
  }
}

// ---- A burst ----------------------------------------------------------------

// The burst's size in MB; --burst-mb=<n> (first argument, or after
// --large-points) changes it.
int burstMegabytes = 500;

// A folder with the burst's file, a followed file that holds one point,
// (0.75, 0.75) at window pixel (700, 75), and the chart: one scatter plot
// "live" of the smallest squares over the followed file. The burst's
// lines lie in the lower two thirds of the window; its last line is
// (-0.75, 0.75), at (100, 75).
class BurstScenario {
 public:
  BurstScenario() {
    char pattern[] = "/tmp/tarnel-burst-bench-XXXXXX";
    dir_ = mkdtemp(pattern);
    std::ofstream(Path("followed.csv")) << "0.75,0.75\n";
    std::ofstream(Path("chart.json")) << R"({
      "CSVSources": [{"Filename": "followed.csv", "ColumnNames": ["x", "y"], "Follow": true}],
      "ConstSources": [{"Name": "one", "Value": 1}],
      "Plots": [{"Name": "live", "Style": "Scatter", "X": "x", "Y": "y", "G": "one"}]
    })";
    std::ofstream burst(Path("burst.csv"), std::ios::binary);
    const uint64_t bytes = uint64_t(burstMegabytes) * 1000000;
    std::string text;
    for (uint64_t written = 0; written < bytes;) {
      text.clear();
      for (int i = 0; i < 10000; ++i, ++lines) {
        const uint64_t mix = lines * 2654435761u;
        text += std::to_string(double(mix % 18000) / 10000 - 0.9) + "," +
                std::to_string(double((mix >> 16) % 13000) / 10000 - 0.9) + "\n";
      }
      burst << text;
      written += text.size();
    }
    burst << "-0.75,0.75\n";
    ++lines;
  }
  ~BurstScenario() { std::filesystem::remove_all(dir_); }

  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  const std::string& dir() const { return dir_; }

  // Appends the burst to the followed file in writes of 128 KiB; the
  // seconds it took, or a negative number when a read or write failed.
  double Copy() const {
    const auto start = Clock::now();
    const int from = open(Path("burst.csv").c_str(), O_RDONLY | O_CLOEXEC);
    const int to = open(Path("followed.csv").c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    bool ok = from >= 0 && to >= 0;
    std::vector<char> buffer(128 << 10);
    for (ssize_t got = 1; ok && got > 0;) {
      got = read(from, buffer.data(), buffer.size());
      ok = got >= 0 && (got == 0 || write(to, buffer.data(), size_t(got)) == got);
    }
    if (from >= 0) close(from);
    if (to >= 0) close(to);
    return ok ? std::chrono::duration<double>(Clock::now() - start).count() : -1;
  }

  uint64_t lines = 0;  // in the burst

 private:
  std::string dir_;
};

void BM_Burst(benchmark::State& state) {
  BurstScenario scenario;
  for (auto _ : state) {
    e2e::ViewerRun run;
    if (korvo::Status started = run.Start("chart.json", {.workdir = scenario.dir()}); !started) {
      state.SkipWithError(started.error().text.c_str());
      return;
    }
    e2e::XSession& session = run.session();
    auto shown = [&](int x, int y) {
      auto pixel = session.Pixel(x, y);
      return pixel && e2e::Near(*pixel, {0, 255, 0});
    };
    korvo::Status ran = session.MovePointer(700, 76);
    const auto start = Clock::now();
    double written = 0;
    std::thread writer([&] { written = scenario.Copy(); });
    std::vector<double> clicks, saves;
    std::optional<double> taken;
    auto look = [&] {
      if (!taken && shown(100, 75)) taken = std::chrono::duration<double>(Clock::now() - start).count();
    };
    for (int second = 1; ran && !taken; ++second) {
      if (second % 2) {
        ran = session.PressButton(e2e::kLeftButton);
        if (ran) ran = session.WaitFrames(3, 120s);
        const auto released = Clock::now();
        if (ran) ran = session.ReleaseButton(e2e::kLeftButton);
        if (ran) ran = session.viewer().WaitForLine("live 0", 120s);
        clicks.push_back(std::chrono::duration<double, std::milli>(Clock::now() - released).count());
      } else {
        const auto pressed = Clock::now();
        ran = session.TapKey(XK_p);
        if (ran) {
          auto saved = session.viewer().WaitForLineMatching(
              [](std::string_view line) { return line.starts_with("Saved "); }, 120s);
          if (!saved) ran = korvo::Fail(saved.error().text);
        }
        saves.push_back(std::chrono::duration<double, std::milli>(Clock::now() - pressed).count());
      }
      look();
      while (ran && !taken && Clock::now() < start + second * 1s) {
        std::this_thread::sleep_for(50ms);
        look();
      }
      if (Clock::now() - start > 600s) ran = korvo::Fail("the burst was not shown within 600 s");
    }
    writer.join();
    if (ran) ran = session.Click(e2e::kLeftButton, 100, 76, 120s);
    auto picked = session.viewer().WaitForLineMatching(
        [](std::string_view line) { return line.starts_with("live ") && line != "live 0"; }, 120s);
    if (ran && !picked) ran = korvo::Fail(picked.error().text);
    if (!ran || written < 0) {
      state.SkipWithError(ran ? "the copy failed" : ran.error().text.c_str());
      return;
    }

    // Q while the same burst is taken again.
    std::thread again([&] { scenario.Copy(); });
    std::this_thread::sleep_for(3s);
    const auto quit = Clock::now();
    ran = session.TapKey(XK_q);
    auto status = session.viewer().WaitExit(120s);
    const double quitMs = std::chrono::duration<double, std::milli>(Clock::now() - quit).count();
    again.join();
    if (!ran || !status || *status != 0) {
      state.SkipWithError("Q did not end the run");
      return;
    }
    state.SetIterationTime(*taken);
    state.counters["burst_MB"] = double(std::filesystem::file_size(scenario.Path("burst.csv"))) / 1e6;
    state.counters["lines"] = double(scenario.lines);
    state.counters["write_s"] = written;
    state.counters["taken_s"] = *taken;
    state.counters["clicks"] = double(clicks.size());
    state.counters["click_ms_median"] = Median(clicks);
    state.counters["click_ms_max"] = *std::max_element(clicks.begin(), clicks.end());
    state.counters["saves"] = double(saves.size());
    state.counters["save_ms_median"] = Median(saves);
    state.counters["save_ms_max"] = saves.empty() ? 0 : *std::max_element(saves.begin(), saves.end());
    state.counters["picked_minus_lines"] = std::stod(picked->substr(5)) - double(scenario.lines);
    state.counters["quit_ms"] = quitMs;
  }
}

BENCHMARK(BM_Appending)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_Viewer)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1);
BENCHMARK(BM_Burst)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  if (auto chosen = TakeValueOption(argc, argv, "--large-points=")) largePoints = std::stoi(*chosen);
  if (auto chosen = TakeValueOption(argc, argv, "--burst-mb=")) burstMegabytes = std::stoi(*chosen);
  benchmark::AddCustomContext("large_points", std::to_string(largePoints));
  benchmark::AddCustomContext("burst_MB", std::to_string(burstMegabytes));
  return RunBenchmarks(argc, argv);
}
