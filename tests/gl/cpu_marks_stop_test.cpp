// A pass of squares or candles drawn on the CPU ended early, as Q does
// while a chart of millions of points draws: for squares in any number of
// bands, and candles in one, the stop is asked once per kStopCheckPoints
// points and only then; candles in several bands ask at least once and at
// most once per band; always on the calling thread; and an ended pass
// leaves staging as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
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

  // One plot of n points on a diagonal across the window: squares, or
  // candles a little taller than a pixel.
  void Points(size_t n, const std::string& style = "Scatter") {
    std::vector<float> x(n), y(n), up(n);
    for (size_t i = 0; i < n; ++i) {
      x[i] = y[i] = -0.9f + 1.8f * float(i) / float(n);
      up[i] = y[i] + 0.004f;
    }
    scene_.chart.Data.emplace("x", std::make_unique<graph::DataSeriesArr>(std::move(x)));
    scene_.chart.Data.emplace("y", std::make_unique<graph::DataSeriesArr>(std::move(y)));
    scene_.chart.Data.emplace("up", std::make_unique<graph::DataSeriesArr>(std::move(up)));
    graph::Plot plot;
    plot.Style = style;
    plot.Values = {"x", "y", "Zero", "Zero", "One", "One", "One", "One"};
    if (style == "Candle") plot.Values.insert(plot.Values.end(), {"up", "y", "up"});
    plot.SetupVAO(scene_.chart.Data);
    scene_.chart.Plots.push_back(plot);
  }

  // Draws the squares (stage 0) or candles (stage 2) in `bands` bands with
  // a stop that answers `answer`: what the CPU draw returned and how often
  // the stop was asked. The stop must be asked on this thread alone.
  std::pair<bool, int> Draw(bool answer, unsigned bands, int stage = 0) {
    int asked = 0;
    const std::thread::id caller = std::this_thread::get_id();
    marks_.bands = bands;
    marks_.stop = [&] {
      ++asked;
      EXPECT_EQ(std::this_thread::get_id(), caller);
      return answer;
    };
    scene_.pipeline.UseStage(stage, 0, 0, kWidth, kHeight);
    bool drawn = stage == 0 ? graph::DrawSquaresOnCpu(marks_, scene_.chart, scene_.pipeline, kWidth, kHeight)
                            : graph::DrawCandlesOnCpu(marks_, scene_.chart, scene_.pipeline, kWidth, kHeight);
    return {drawn, asked};
  }

  // The pick identifiers of staging's window part.
  std::vector<uint32_t> Ids() {
    return scene_.pipeline.Fbos.at("staging").ReadUint32Rows(1, 0, kHeight);
  }

  size_t Drawn() {
    const std::vector<uint32_t> ids = Ids();
    return size_t(std::count_if(ids.begin(), ids.end(), [](uint32_t id) { return id != 0; }));
  }

  graph::CpuMarks marks_;
};

TEST_F(CpuMarksStopTest, StopEndsALongPassAndUploadsNothing) {
  Points(graph::CpuMarks::kStopCheckPoints + 5);
  for (unsigned bands : {1u, 2u, 7u}) {
    SCOPED_TRACE(bands);
    scene_.pipeline.UseStage(0, 0, 0, kWidth, kHeight);
    ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    const std::vector<uint32_t> before = Ids();

    // Ended: handled (the driver is not asked to draw them), staging
    // untouched.
    EXPECT_EQ(Draw(true, bands), std::make_pair(true, 1));
    EXPECT_EQ(Ids(), before);

    // Not ended: asked once as well, and the points are in staging.
    EXPECT_EQ(Draw(false, bands), std::make_pair(true, 1));
    EXPECT_GT(Drawn(), 1000u);
  }
}

TEST_F(CpuMarksStopTest, StopEndsALongPassOfCandles) {
  Points(graph::CpuMarks::kStopCheckPoints + 5, "Candle");
  for (unsigned bands : {1u, 2u}) {
    SCOPED_TRACE(bands);
    // The stage before (points, none here) cleared staging.
    scene_.pipeline.UseStage(0, 0, 0, kWidth, kHeight);
    const auto [ended, askedToEnd] = Draw(true, bands, 2);
    EXPECT_TRUE(ended);
    EXPECT_GE(askedToEnd, 1);
    EXPECT_LE(askedToEnd, int(bands));
    EXPECT_EQ(Drawn(), 0u);
    scene_.pipeline.UseStage(0, 0, 0, kWidth, kHeight);
    EXPECT_EQ(Draw(false, bands, 2).first, true);
    EXPECT_GT(Drawn(), 1000u);
  }
}

TEST_F(CpuMarksStopTest, ShortPassNeverAsks) {
  Points(graph::CpuMarks::kStopCheckPoints - 1);
  for (unsigned bands : {1u, 2u, 7u}) {
    SCOPED_TRACE(bands);
    EXPECT_EQ(Draw(true, bands), std::make_pair(true, 0));
    EXPECT_GT(Drawn(), 1000u);
  }
}

}  // namespace
