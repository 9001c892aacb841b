// The chart's series read on a worker thread: the same series LoadSeries
// gives, and the wake-up call made only once they can be taken.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <future>
#include <string>
#include <vector>

#include "graph/chart.h"
#include "graph/load_beside.h"

namespace {

using namespace std::chrono_literals;

std::vector<float> ValuesOf(const graph::SeriesMap& data, const std::string& name) {
  auto found = data.find(name);
  if (found == data.end()) return {};
  auto* array = dynamic_cast<const graph::DataSeriesArr*>(found->second.get());
  return array ? array->AllValues() : std::vector<float>{};
}

TEST(LoadSeriesBeside, GivesTheSeriesOfTheSourcesAndWakesOnlyWhenTheyAreThere) {
  const std::string path = "/tmp/tarnel-load-beside-" + std::to_string(getpid()) + ".csv";
  std::ofstream(path) << "1.5,-2\n3,4.25\n";
  graph::Config config;
  config.CSVSources.push_back({.Filename = path, .ColumnNames = {"x", "y"}, .RowName = "", .SkipRows = 0, .RowOffset = 0});
  config.ConstSources.push_back({.Name = "c", .Value = 0.5f});

  std::promise<bool> woken;
  std::shared_future<graph::SeriesMap> series;
  std::promise<void> returned;
  std::shared_future<void> returnedfuture = returned.get_future().share();
  series = graph::LoadSeriesBeside(config, [&] {
    // The main thread may look only once the call has returned.
    returnedfuture.wait();
    woken.set_value(series.wait_for(0s) == std::future_status::ready);
  }).share();
  returned.set_value();

  auto wokenfuture = woken.get_future();
  ASSERT_EQ(wokenfuture.wait_for(30s), std::future_status::ready);
  EXPECT_TRUE(wokenfuture.get()) << "woken before the series were there";
  const graph::SeriesMap& data = series.get();
  EXPECT_EQ(ValuesOf(data, "x"), (std::vector<float>{1.5f, 3.0f}));
  EXPECT_EQ(ValuesOf(data, "y"), (std::vector<float>{-2.0f, 4.25f}));
  EXPECT_TRUE(data.contains("c"));
  EXPECT_TRUE(data.contains("Zero"));
  EXPECT_EQ(data.size(), 4u);
  std::remove(path.c_str());
}

}  // namespace
