// The worker thread that reads the chart's configuration and series.
#include "graph/data/load_beside.h"

#include <exception>
#include <thread>
#include <utility>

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

ChartLoading LoadChartBeside(std::string filename, std::function<void()> ready) {
  std::promise<korvo::Result<Config>> configPromise;
  std::promise<SeriesMap> seriesPromise;
  ChartLoading loading{.config = configPromise.get_future(), .series = seriesPromise.get_future()};
  std::thread([filename = std::move(filename), ready = std::move(ready), configPromise = std::move(configPromise),
               seriesPromise = std::move(seriesPromise)]() mutable {
    // What the reading throws (bad_alloc beyond the loader's budget) reaches
    // the main thread through the future it waits for, as it would have on
    // the main thread.
    bool configGiven = false;
    try {
      korvo::Result<Config> config = ConfigFromFile(filename);
      if (!config) {
        configPromise.set_value(std::move(config));
        return;
      }
      // The main thread takes its own copy; this one feeds the loading.
      configPromise.set_value(*config);
      configGiven = true;
      seriesPromise.set_value(LoadSeries(*config));
    } catch (...) {
      if (!configGiven) {
        configPromise.set_exception(std::current_exception());
        return;
      }
      seriesPromise.set_exception(std::current_exception());
    }
    ready();
  }).detach();
  return loading;
}

std::future<SeriesMap> LoadSeriesBeside(Config config, std::function<void()> ready) {
  std::promise<SeriesMap> promise;
  std::future<SeriesMap> series = promise.get_future();
  std::thread([config = std::move(config), ready = std::move(ready), promise = std::move(promise)]() mutable {
    try {
      promise.set_value(LoadSeries(config));
    } catch (...) {
      promise.set_exception(std::current_exception());
    }
    ready();
  }).detach();
  return series;
}

}  // namespace graph
