// A followed file whose buffer storage memory refuses, as the frame loop
// meets it (LiveChart on the real driver, real files, the follower's own
// thread): the run says "Stopped following <file>: out of memory" once,
// that file's plot keeps the points it had and takes no more, and a second
// followed file goes on growing.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "gl_context.h"
#include "graph/app/live.h"
#include "graph/app/load_beside.h"
#include "graph/data/load_series.h"
#include "graph/draw/chart_fit.h"
#include "graph/draw/frame.h"

namespace {

using namespace std::chrono_literals;
using FollowRefusedTest = GlTest;

class Folder {
 public:
  Folder() {
    char pattern[] = "/tmp/tarnel-follow-refused-XXXXXX";
    dir_ = mkdtemp(pattern);
  }
  ~Folder() { std::filesystem::remove_all(dir_); }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  void Append(const std::string& name, const std::string& text) const {
    std::ofstream(Path(name), std::ios::app) << text;
  }

 private:
  std::string dir_;
};

// count lines "v,v" from first on.
std::string Lines(int first, int count) {
  std::string text;
  for (int i = first; i < first + count; ++i) text += std::to_string(i) + "," + std::to_string(i) + "\n";
  return text;
}

TEST_F(FollowRefusedTest, RefusedStorageStopsThatFileAloneAndKeepsItsPoints) {
  Folder folder;
  // The refused file fills its first buffer (1024 values) exactly: any
  // line more needs a larger one.
  folder.Append("refused.csv", Lines(1, 1024));
  folder.Append("other.csv", Lines(1, 3));
  const std::string chart = folder.Path("chart.json");
  std::ofstream(chart) << R"({
    "CSVSources": [{"Filename": ")" << folder.Path("refused.csv") << R"(", "ColumnNames": ["rx", "ry"], "Follow": true},
                   {"Filename": ")" << folder.Path("other.csv") << R"(", "ColumnNames": ["ox", "oy"], "Follow": true}],
    "Plots": [{"Name": "refused", "Style": "Scatter", "X": "rx", "Y": "ry"},
              {"Name": "other", "Style": "Scatter", "X": "ox", "Y": "oy"}]})";
  korvo::Result<graph::Config> config = graph::ConfigFromFile(chart);
  ASSERT_TRUE(config) << config.error().text;
  std::future<graph::LoadedSeries> series = graph::LoadSeriesBeside(*config, [] {});
  std::optional<graph::Chart> built = graph::BuildLoadedChart(*config, series);
  ASSERT_TRUE(built);
  graph::Scene scene;
  scene.chart = std::move(*built);
  graph::ChartView view = graph::InitialView(scene.chart);
  graph::LiveChart live(chart, *config, scene.chart, view, [] {});
  // Takes what the files gained until `done` holds or 20 s have passed.
  auto takeUntil = [&](const std::function<bool()>& done) {
    for (auto deadline = std::chrono::steady_clock::now() + 20s; !done() && std::chrono::steady_clock::now() < deadline;) {
      live.Update({}, scene, view, true, std::chrono::steady_clock::now());
      std::this_thread::sleep_for(5ms);
    }
  };
  auto points = [&](size_t plot) { return scene.chart.Plots[plot].NumData; };
  // A followed file's lines come through its follower, the first ones too.
  takeUntil([&] { return points(0) == 1024 && points(1) == 3; });
  ASSERT_EQ(points(0), 1024u);
  for (const char* name : {"rx", "ry"})
    dynamic_cast<graph::DataSeriesArr&>(*scene.chart.Data.at(name)).canHold = [](size_t) { return false; };

  // Lines for both; the other file's grow its buffer as well.
  testing::internal::CaptureStdout();
  folder.Append("refused.csv", Lines(1025, 2000));
  folder.Append("other.csv", Lines(4, 2000));
  takeUntil([&] { return points(1) == 2003; });
  // More for both: the other file's lines arriving shows the refused
  // file's would have been read too.
  folder.Append("refused.csv", Lines(3025, 5));
  folder.Append("other.csv", Lines(2004, 5));
  takeUntil([&] { return points(1) == 2008; });
  const std::string printed = testing::internal::GetCapturedStdout();

  EXPECT_EQ(printed, "Stopped following " + folder.Path("refused.csv") + ": out of memory\n");
  EXPECT_EQ(points(1), 2008u);
  EXPECT_EQ(points(0), 1024u);
  EXPECT_EQ(scene.chart.Data.at("rx")->Range().max, 1024.0f);
  for (uint64_t i : {0, 1, 1023}) EXPECT_EQ(scene.chart.Data.at("ry")->ValueAt(i), float(i + 1)) << i;
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  live.Stop();
}

}  // namespace
