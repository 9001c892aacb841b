// The worker thread that reads the chart's configuration and series.
#include "graph/app/load_beside.h"

#include <exception>
#include <optional>
#include <thread>
#include <utility>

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
void LoadSeriesInto(const Config& config, std::promise<SeriesMap>& promise) {
  try {
    promise.set_value(LoadSeries(config));
  } catch (...) {
    promise.set_exception(std::current_exception());
  }
}

}  // namespace

ChartLoading LoadChartBeside(std::string filename, std::function<void()> ready) {
  std::promise<korvo::Result<Config>> configPromise;
  std::promise<SeriesMap> seriesPromise;
  ChartLoading loading{.config = configPromise.get_future(), .series = seriesPromise.get_future()};
  std::thread([filename = std::move(filename), ready = std::move(ready), configPromise = std::move(configPromise),
               seriesPromise = std::move(seriesPromise)]() mutable {
    std::optional<korvo::Result<Config>> config;
    try {
      config = ConfigFromFile(filename);
    } catch (...) {
      configPromise.set_exception(std::current_exception());
      return;
    }
    if (!*config) {
      configPromise.set_value(std::move(*config));
      return;
    }
    // The main thread takes its own copy; this one feeds the loading.
    configPromise.set_value(*config);
    LoadSeriesInto(**config, seriesPromise);
    ready();
  }).detach();
  return loading;
}

std::future<SeriesMap> LoadSeriesBeside(Config config, std::function<void()> ready) {
  std::promise<SeriesMap> promise;
  std::future<SeriesMap> series = promise.get_future();
  std::thread([config = std::move(config), ready = std::move(ready), promise = std::move(promise)]() mutable {
    LoadSeriesInto(config, promise);
    ready();
  }).detach();
  return series;
}

}  // namespace graph
