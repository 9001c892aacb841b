// The worker thread that reads the chart's configuration and series.
#include "graph/app/load_beside.h"

#include <exception>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

#include "graph/app/reload.h"
#include "graph/data/load_series.h"
#include "graph/draw/chart.h"

namespace graph {

void Wakeup::Ring() {
  std::lock_guard lock(mutex_);
  rung_ = true;
  if (post_) post_();
}

void Wakeup::Connect(std::function<void()> post) {
  std::lock_guard lock(mutex_);
  post_ = std::move(post);
  if (rung_) post_();
}

namespace {

// Settles promise with the configuration's series, or with what reading
// them threw (bad_alloc beyond the loader's budget), which then reaches the
// waiting thread as it would have on its own.
void LoadSeriesInto(const Config& config, std::promise<LoadedSeries>& promise,
                    std::optional<std::int64_t> keepOrigin = std::nullopt) {
  try {
    promise.set_value(LoadSeries(config, keepOrigin));
  } catch (...) {
    promise.set_exception(std::current_exception());
  }
}

}  // namespace

void RunBeside(std::shared_ptr<std::function<void()>> work) {
  try {
    std::thread([work] { (*work)(); }).detach();
  } catch (const std::system_error&) {
    // An address-space limit leaves no room for the thread's stack: the
    // load then comes before the window instead of beside it.
    (*work)();
  }
}

ChartLoading LoadChartBeside(std::string filename, std::function<void()> ready) {
  auto configPromise = std::make_shared<std::promise<korvo::Result<Config>>>();
  auto seriesPromise = std::make_shared<std::promise<LoadedSeries>>();
  ChartLoading loading{.config = configPromise->get_future(), .series = seriesPromise->get_future()};
  RunBeside(std::make_shared<std::function<void()>>(
      [filename = std::move(filename), ready = std::move(ready), configPromise, seriesPromise] {
        std::optional<korvo::Result<Config>> config;
        try {
          config = ConfigFromFile(filename);
        } catch (...) {
          configPromise->set_exception(std::current_exception());
          return;
        }
        if (!*config) {
          configPromise->set_value(std::move(*config));
          return;
        }
        // The main thread takes its own copy; this one feeds the loading.
        configPromise->set_value(*config);
        LoadSeriesInto(**config, *seriesPromise);
        ready();
      }));
  return loading;
}

std::optional<Chart> BuildLoadedChart(const Config& config, std::future<LoadedSeries>& series) {
  try {
    Chart chart = BuildChart(config, series.get());
    if (!NothingToShow(chart)) return chart;
    ReleaseChart(chart);
  } catch (const std::bad_alloc&) {
  }
  return std::nullopt;
}

std::future<LoadedSeries> LoadSeriesBeside(Config config, std::function<void()> ready,
                                           std::optional<std::int64_t> keepOrigin) {
  auto promise = std::make_shared<std::promise<LoadedSeries>>();
  std::future<LoadedSeries> series = promise->get_future();
  RunBeside(std::make_shared<std::function<void()>>(
      [config = std::move(config), ready = std::move(ready), promise, keepOrigin] {
        LoadSeriesInto(config, *promise, keepOrigin);
        ready();
      }));
  return series;
}

}  // namespace graph
