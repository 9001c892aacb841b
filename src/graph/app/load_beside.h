// Loading beside the window: the chart's configuration and series are read
// on a worker thread from the start of the run, while the main thread makes
// the window, its context and the pipeline, and then keeps serving the
// window (Q and the close button answer at once, even while a named pipe
// stalls). Only reading and parsing leave the main thread; every GL object
// is still made there, from the finished series.
#pragma once

#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "graph/data/config.h"
#include "graph/data/load_series.h"
#include "graph/data/series.h"
#include "graph/draw/chart.h"
#include "korvo/result.h"

namespace graph {

// A wake-up call for a main thread that waits for window events, rung by a
// thread that may finish before the window system is up. Ring passes the
// call on once Connect has given the way to post it; a ring that came
// before is posted by Connect itself. Both may be called from any thread.
class Wakeup {
 public:
  // Posts the call (now, or at Connect).
  void Ring();
  // From now on Ring posts through post (e.g. glfwPostEmptyEvent, once GLFW
  // is initialised); calls it at once if Ring came first.
  void Connect(std::function<void()> post);

 private:
  std::mutex mutex_;
  std::function<void()> post_;
  bool rung_ = false;
};

// What the worker hands over, each part once it is there.
struct ChartLoading {
  // The configuration file read and decoded (ConfigFromFile).
  std::future<korvo::Result<Config>> config;
  // The series of the configuration (LoadSeries), read only when it
  // decoded; a configuration that failed opens no CSV file and leaves this
  // without a value (its get() throws std::future_error).
  std::future<LoadedSeries> series;
};

// Runs work on a thread of its own, detached, or on the calling thread when
// the system cannot start one.
void RunBeside(std::shared_ptr<std::function<void()>> work);

// Starts reading the configuration file `filename` and then its series on
// a thread of its own. ready is called on that thread right after the
// series are there (not when the configuration fails), to wake a main
// thread that waits for window events (Wakeup::Ring). The thread is
// detached: a run that ends while it still reads does not wait for it.
// When the system cannot start a thread, all of this runs on the calling
// thread before the call returns. Its
// messages go to standard output as it goes; a caller that must hold them
// back locks standard output (flockfile) until they may come.
ChartLoading LoadChartBeside(std::string filename, std::function<void()> ready);

// The chart of config over the series that series delivers (BuildChart),
// or nothing when the system refused memory for them: reading them threw
// std::bad_alloc beyond the loader's budget, building the plots did, or
// the chart built has nothing to show (NothingToShow; its GL objects are
// then released).
// Waits for the series. Needs a current GL context.
std::optional<Chart> BuildLoadedChart(const Config& config, std::future<LoadedSeries>& series);

// Starts LoadSeries(config, keepOrigin) on a thread of its own, for a
// configuration already read (a reload); ready, the detached thread and the
// messages as for LoadChartBeside.
std::future<LoadedSeries> LoadSeriesBeside(Config config, std::function<void()> ready,
                                           std::optional<std::int64_t> keepOrigin = std::nullopt);

}  // namespace graph
