// How the real driver takes subnormal floats (below about 1.18e-38): as 0,
// whether they are positions, sizes, the halves of sizes the shader makes,
// or view factors. Each case draws a chart through the draw calls with a
// subnormal value, with 0 in its place and with a normal value near it: the
// first two frames must be the same, pixel for pixel and id for id, and
// the third must differ, so that the value does reach the picture. The
// pick identifiers of the plot stages are compared.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "scene_test.h"
#include "graph/draw/frame.h"
#include "graph/draw/plot_paths.h"

namespace {

constexpr int kWidth = 800, kHeight = 600;

struct DriverCase {
  const char* name;
  const char* style;
  int channel;     // the channel that takes the value, or -1 for the view's
  float value;     // subnormal
  float normal;    // a normal value that moves the picture
  float viewScale; // the view's x scale (or y scale for a view factor)
};

// x = value at 1e37 x: the point's place; S = value: the candle's width
// (subnormal itself, or normal with a subnormal half); the view's y scale.
const DriverCase kCases[] = {
    {"a point's X", "Scatter", 0, 5e-39f, 5e-38f, 1e37f},
    {"a candle's X", "Candle", 0, 5e-39f, 5e-38f, 1e37f},
    {"a candle's width", "Candle", 3, 1e-38f, 4e-38f, 1e37f},
    {"a candle's width whose half is subnormal", "Candle", 3, 2e-38f, 4e-38f, 1e37f},
    {"the view's y scale", "Scatter", -1, 6e-39f, 2e-38f, 0},
};

class SubnormalDriverTest : public SceneTest {
 protected:
  // The pick identifiers of one reference frame of a plot of case c with
  // value in its place.
  std::vector<uint32_t> Frame(const DriverCase& c, float value) {
    scene_.chart = graph::Chart{};
    graph::SeriesMap& data = scene_.chart.Data;
    const auto constant = [&](const std::string& name, float v) {
      data.emplace(name, std::make_unique<graph::DataSeriesConst>(v));
    };
    constant("Zero", 0);
    constant("One", 1);
    constant("Size", c.style == std::string("Scatter") ? 0.01f : 0);
    // Y: far apart for the view's scale to matter; close by otherwise.
    const bool viewCase = c.channel < 0;
    data.emplace("y", std::make_unique<graph::DataSeriesArr>(
                          viewCase ? std::vector<float>{-1e38f, 0, 1e38f} : std::vector<float>{0.1f}));
    data.emplace("close", std::make_unique<graph::DataSeriesArr>(std::vector<float>{0.2f}));
    data.emplace("value", std::make_unique<graph::DataSeriesArr>(std::vector<float>(viewCase ? 3 : 1, value)));
    graph::Plot plot;
    plot.Style = c.style;
    plot.Values = {"Zero", "y", "Zero", "Size", "One", "One", "Zero", "One"};
    if (plot.Style == "Candle") plot.Values.insert(plot.Values.end(), {"close", "Zero", "close"});
    if (c.channel >= 0) plot.Values[size_t(c.channel)] = "value";
    plot.SetupVAO(data);
    scene_.chart.Plots.push_back(plot);

    graph::ChartView view = graph::NewChartView();
    if (viewCase) {
      view.scaley = value;
    } else {
      view.scalex = c.viewScale;
    }
    // The plot stages alone: the axes, drawn after them, follow the view
    // on the CPU and would differ between the views compared.
    scene_.chart.View = view;
    for (int stage = 0; stage < 3; ++stage) {
      scene_.pipeline.UseStage(stage, 0, 0, kWidth, kHeight);
      if (GLint location = scene_.pipeline.UniLoc("screenres"); location != -1)
        glUniform2f(location, float(kWidth), float(kHeight));
      graph::DrawChartPlots(scene_.chart, scene_.pipeline, graph::PlotPath::Reference, kWidth, kHeight,
                            scene_.cpuMarks);
    }
    std::vector<uint32_t> ids = scene_.pipeline.Fbos.at("staging").ReadUint32Rows(1, 0, kHeight);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    // Each chart takes identifiers of its own: points by index from 1.
    const uint32_t first = uint32_t(scene_.chart.Plots.front().startuid);
    for (uint32_t& id : ids)
      if (id != 0) id = id - first + 1;
    return ids;
  }
};

size_t Marked(const std::vector<uint32_t>& ids) {
  return size_t(std::count_if(ids.begin(), ids.end(), [](uint32_t id) { return id != 0; }));
}

TEST_F(SubnormalDriverTest, SubnormalValuesAreTakenAsZero) {
  for (const DriverCase& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint32_t> subnormal = Frame(c, c.value);
    const std::vector<uint32_t> zero = Frame(c, 0);
    const std::vector<uint32_t> normal = Frame(c, c.normal);
    EXPECT_GT(Marked(zero), 0u);
    EXPECT_EQ(subnormal, zero);
    EXPECT_NE(normal, zero);
  }
}

}  // namespace
