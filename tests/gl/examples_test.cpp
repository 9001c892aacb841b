// Every chart under examples/ loads without a single message: its CSV files
// open, every field parses and every plot channel names a series. The large
// example's data is generated small for this.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

#include "gl_context.h"
#include "graph/draw/chart.h"

namespace {

namespace fs = std::filesystem;

class ExamplesTest : public GlTest {
 protected:
  // A copy of examples/ in a fresh folder, which becomes the working
  // directory: chart files name their CSV files from the top of the tree.
  void SetUp() override {
    previous_ = fs::current_path();
    folder_ = fs::temp_directory_path() / ("tarnel-examples-" + std::to_string(::getpid()));
    fs::create_directories(folder_);
    fs::copy(fs::path(TARNEL_SOURCE_DIR) / "examples", folder_ / "examples", fs::copy_options::recursive);
    fs::current_path(folder_);
  }
  void TearDown() override {
    fs::current_path(previous_);
    fs::remove_all(folder_);
    GlTest::TearDown();
  }

  fs::path previous_, folder_;
};

TEST_F(ExamplesTest, EveryChartLoadsWithoutMessages) {
  ASSERT_EQ(std::system("bash examples/large/make-chart.sh 2000 examples/large > /dev/null"), 0);
  int charts = 0;
  for (const auto& entry : fs::recursive_directory_iterator("examples")) {
    if (entry.path().filename() != "chart.json") continue;
    ++charts;
    testing::internal::CaptureStdout();
    auto chart = graph::ChartFromConfigFile(entry.path().string());
    std::string printed = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(chart.has_value()) << entry.path() << ": " << chart.error().text;
    EXPECT_EQ(printed, "") << entry.path();
    EXPECT_FALSE(chart->Plots.empty()) << entry.path();
    for (const graph::Plot& plot : chart->Plots) EXPECT_GT(plot.NumData, 0u) << entry.path() << " " << plot.Name;
  }
  EXPECT_GE(charts, 2);
}

}  // namespace
