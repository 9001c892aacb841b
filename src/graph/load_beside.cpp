// The worker thread that reads the chart's series.
#include "graph/load_beside.h"

#include <exception>
#include <thread>
#include <utility>

#include "graph/chart.h"

namespace graph {

std::future<SeriesMap> LoadSeriesBeside(Config config, std::function<void()> ready) {
  std::promise<SeriesMap> promise;
  std::future<SeriesMap> series = promise.get_future();
  std::thread([config = std::move(config), ready = std::move(ready), promise = std::move(promise)]() mutable {
    // What the loader throws (bad_alloc beyond its budget) reaches the main
    // thread through the future, as it would have on the main thread.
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
