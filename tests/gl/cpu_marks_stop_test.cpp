// A pass of squares drawn on the CPU ended early, as Q does while a chart
// of millions of points draws: the stop is asked once per
// kStopCheckPoints points and only then, and an ended pass leaves staging
// as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "scene_test.h"
#include "graph/draw/cpu_marks.h"
#include "graph/draw/frame.h"
#include "korvo/pipeline.h"
#include "korvo/vbo.h"

namespace {

constexpr int kWidth = 800, kHeight = 600;

class CpuMarksStopTest : public SceneTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(SceneTest::SetUp());
    scene_.chart.Data.emplace("One", std::make_unique<graph::DataSeriesConst>(1.0f));
  }

  // One scatter plot of n points on a diagonal across the window.
  void Scatter(size_t n) {
    std::vector<float> x(n), y(n);
    for (size_t i = 0; i < n; ++i) x[i] = y[i] = -0.9f + 1.8f * float(i) / float(n);
    scene_.chart.Data.emplace("x", std::make_unique<graph::DataSeriesArr>(std::move(x)));
    scene_.chart.Data.emplace("y", std::make_unique<graph::DataSeriesArr>(std::move(y)));
    graph::Plot plot;
    plot.Style = "Scatter";
    plot.Values = {"x", "y", "Zero", "Zero", "One", "One", "One", "One"};
    plot.SetupVAO(scene_.chart.Data);
    scene_.chart.Plots.push_back(plot);
  }

  // Draws the squares with a stop that answers `answer`: what
  // DrawSquaresOnCpu returned and how often the stop was asked.
  std::pair<bool, int> Draw(bool answer) {
    int asked = 0;
    squares_.stop = [&] {
      ++asked;
      return answer;
    };
    scene_.pipeline.UseStage(0, 0, 0, kWidth, kHeight);
    bool drawn = graph::DrawSquaresOnCpu(squares_, scene_.chart, scene_.pipeline, kWidth, kHeight);
    return {drawn, asked};
  }

  // The pick identifiers of staging's window part.
  std::vector<uint32_t> Ids() {
    return scene_.pipeline.Fbos.at("staging").ReadUint32Rows(1, 0, kHeight);
  }

  graph::CpuMarks squares_;
};

TEST_F(CpuMarksStopTest, StopEndsALongPassAndUploadsNothing) {
  Scatter(graph::CpuMarks::kStopCheckPoints + 5);
  scene_.pipeline.UseStage(0, 0, 0, kWidth, kHeight);
  ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  const std::vector<uint32_t> before = Ids();

  // Ended: handled (the driver is not asked to draw them), staging untouched.
  EXPECT_EQ(Draw(true), std::make_pair(true, 1));
  EXPECT_EQ(Ids(), before);

  // Not ended: asked once as well, and the points are in staging.
  EXPECT_EQ(Draw(false), std::make_pair(true, 1));
  const std::vector<uint32_t> after = Ids();
  EXPECT_GT(std::count_if(after.begin(), after.end(), [](uint32_t id) { return id != 0; }), 1000);
}

TEST_F(CpuMarksStopTest, ShortPassNeverAsks) {
  Scatter(graph::CpuMarks::kStopCheckPoints - 1);
  EXPECT_EQ(Draw(true), std::make_pair(true, 0));
  const std::vector<uint32_t> ids = Ids();
  EXPECT_GT(std::count_if(ids.begin(), ids.end(), [](uint32_t id) { return id != 0; }), 1000);
}

}  // namespace
