// The chart's configuration and series read on a worker thread: the same
// series LoadSeries gives, the wake-up call made only once they can be
// taken, nothing read past a configuration that fails, and a wake-up rung
// before the window system is up that still reaches it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <future>
#include <string>
#include <vector>

#include "graph/app/load_beside.h"
#include "graph/draw/chart.h"

namespace {

using namespace std::chrono_literals;

std::vector<float> ValuesOf(const graph::SeriesMap& data, const std::string& name) {
  auto found = data.find(name);
  if (found == data.end()) return {};
  auto* array = dynamic_cast<const graph::DataSeriesArr*>(found->second.get());
  return array ? array->AllValues() : std::vector<float>{};
}

std::string TempPath(const std::string& suffix) {
  return "/tmp/tarnel-load-beside-" + std::to_string(getpid()) + suffix;
}

TEST(LoadChartBeside, GivesTheConfigurationAndItsSeriesAndWakesOnlyWhenTheyAreThere) {
  const std::string csv = TempPath(".csv");
  const std::string chart = TempPath(".json");
  std::ofstream(csv) << "1.5,-2\n3,4.25\n";
  std::ofstream(chart) << R"({"CSVSources": [{"Filename": ")" << csv << R"(", "ColumnNames": ["x", "y"]}],
                             "ConstSources": [{"Name": "c", "Value": 0.5}]})";

  std::promise<bool> woken;
  std::shared_future<graph::LoadedSeries> series;
  std::promise<void> returned;
  std::shared_future<void> returnedfuture = returned.get_future().share();
  graph::ChartLoading loading = graph::LoadChartBeside(chart, [&] {
    // The main thread may look only once the call has returned.
    returnedfuture.wait();
    woken.set_value(series.wait_for(0s) == std::future_status::ready);
  });
  series = loading.series.share();
  returned.set_value();

  auto wokenfuture = woken.get_future();
  ASSERT_EQ(wokenfuture.wait_for(30s), std::future_status::ready);
  EXPECT_TRUE(wokenfuture.get()) << "woken before the series were there";
  korvo::Result<graph::Config> config = loading.config.get();
  ASSERT_TRUE(config.has_value());
  ASSERT_EQ(config->CSVSources.size(), 1u);
  EXPECT_EQ(config->CSVSources[0].Filename, csv);
  const graph::SeriesMap& data = series.get().Data;
  EXPECT_EQ(ValuesOf(data, "x"), (std::vector<float>{1.5f, 3.0f}));
  EXPECT_EQ(ValuesOf(data, "y"), (std::vector<float>{-2.0f, 4.25f}));
  EXPECT_TRUE(data.contains("c"));
  EXPECT_TRUE(data.contains("Zero"));
  EXPECT_EQ(data.size(), 4u);
  std::remove(csv.c_str());
  std::remove(chart.c_str());
}

// A configuration that cannot be read or decoded gives its error and no
// series: the worker ends there, without a wake-up.
TEST(LoadChartBeside, AConfigurationThatFailsGivesItsErrorAndNoSeries) {
  const std::string undecodable = TempPath("-bad.json");
  std::ofstream(undecodable) << R"({"CSVSources": [)";
  for (const std::string& chart : {undecodable, TempPath("-missing.json")}) {
    SCOPED_TRACE(chart);
    bool woken = false;
    graph::ChartLoading loading = graph::LoadChartBeside(chart, [&] { woken = true; });
    korvo::Result<graph::Config> config = loading.config.get();
    ASSERT_FALSE(config.has_value());
    EXPECT_NE(config.error().text.find(chart), std::string::npos) << config.error().text;
    // The worker has let go of the series' promise without a value.
    try {
      loading.series.get();
      ADD_FAILURE() << "series given for a failed configuration";
    } catch (const std::future_error& error) {
      EXPECT_EQ(error.code(), std::future_errc::broken_promise);
    }
    EXPECT_FALSE(woken);
  }
  std::remove(undecodable.c_str());
}

// A ring before the connection is posted when it is made, rings after it
// at once; nothing is posted without a ring.
TEST(Wakeup, PostsARingBeforeTheConnectionWhenItIsMade) {
  const struct {
    const char* what;
    int ringsBefore;
    int ringsAfter;
    int posts;
  } cases[] = {
      {"rung before the connection", 1, 0, 1},
      {"rung after it", 0, 1, 1},
      {"never rung", 0, 0, 0},
      {"rung on both sides", 1, 2, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    graph::Wakeup wakeup;
    int posts = 0;
    for (int i = 0; i < c.ringsBefore; ++i) wakeup.Ring();
    wakeup.Connect([&] { ++posts; });
    for (int i = 0; i < c.ringsAfter; ++i) wakeup.Ring();
    EXPECT_EQ(posts, c.posts);
  }
}

}  // namespace
