// The built-in pipeline "graph" and its shaders on the real driver: frames
// are drawn into staging and its colour and pick identifiers read back.
// The window is 800 x 600 and the fresh view maps the chart's -1..1 onto
// it, so chart (x, y) lands on staging pixel (400 + 400x, 300 + 300y).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "scene_test.h"
#include "graph/draw/frame.h"
#include "graph/draw/readout.h"
#include "korvo/pipeline.h"
#include "korvo/vbo.h"

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr int kStaging = 4096;

using Rgba = std::array<uint8_t, 4>;

class GraphPipelineTest : public SceneTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(SceneTest::SetUp());
    ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  }

  // A series of the given values, or a constant for one value.
  std::string Series(const std::string& name, std::vector<float> values) {
    scene_.chart.Data.emplace(name, std::make_unique<graph::DataSeriesArr>(std::move(values)));
    return name;
  }
  std::string Constant(const std::string& name, float value) {
    scene_.chart.Data.emplace(name, std::make_unique<graph::DataSeriesConst>(value));
    return name;
  }

  // Adds a plot with channels X, Y, Z, S, R, G, B, A (and CY, MinY, MaxY),
  // empty names read "Zero"; returns its index.
  size_t AddPlot(const std::string& style, std::vector<std::string> channels) {
    graph::Plot plot;
    plot.Style = style;
    plot.Values = std::move(channels);
    plot.Values.resize(style == "Candle" ? 11 : 8);
    for (std::string& name : plot.Values)
      if (name.empty()) name = "Zero";
    plot.SetupVAO(scene_.chart.Data);
    scene_.chart.Plots.push_back(plot);
    return scene_.chart.Plots.size() - 1;
  }

  const graph::Plot& plot(size_t index) const { return scene_.chart.Plots[index]; }

  void Draw() {
    graph::DrawFrame(scene_, graph::NewChartView(), kWidth, kHeight);
    ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  }

  const korvo::Fbo& staging() const { return scene_.pipeline.Fbos.at("staging"); }

  // Staging's colour at pixel (x, y), rows from the bottom.
  Rgba ColorAt(int x, int y) const {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, staging().fbo);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    Rgba pixel{};
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
    return pixel;
  }

  // The whole id attachment, as picking reads it.
  std::vector<uint32_t> Ids() const { return staging().ReadUint32(1); }

};

uint32_t IdAt(const std::vector<uint32_t>& ids, int x, int y) { return ids[size_t(y) * kStaging + size_t(x)]; }

// The bounding box and count of pixels holding id, within the window's part.
struct Coverage {
  int minx = kStaging, maxx = -1, miny = kStaging, maxy = -1, count = 0;
};

Coverage CoverageOf(const std::vector<uint32_t>& ids, uint32_t id) {
  Coverage c;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      if (IdAt(ids, x, y) == id) {
        c.minx = std::min(c.minx, x);
        c.maxx = std::max(c.maxx, x);
        c.miny = std::min(c.miny, y);
        c.maxy = std::max(c.maxy, y);
        ++c.count;
      }
  return c;
}

// Each channel within one step of 8-bit rounding.
void ExpectColorNear(const Rgba& actual, const Rgba& expected) {
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(actual[k], expected[k], 1) << "channel " << k;
}

TEST_F(GraphPipelineTest, StageZeroClearsColourAndIds) {
  const korvo::Fbo& target = staging();
  glBindFramebuffer(GL_FRAMEBUFFER, target.fbo);
  const float junk[4] = {0.7f, 0.2f, 0.9f, 1.0f};
  const GLuint junkId[4] = {12345, 0, 0, 0};
  glClearBufferfv(GL_COLOR, 0, junk);
  glClearBufferuiv(GL_COLOR, 1, junkId);

  scene_.pipeline.UseStage(0);
  ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  std::vector<uint32_t> ids = Ids();
  ASSERT_EQ(ids.size(), size_t(kStaging) * kStaging);
  EXPECT_EQ(std::count(ids.begin(), ids.end(), 0u), std::ptrdiff_t(ids.size()));
  for (auto [x, y] : {std::pair{0, 0}, std::pair{400, 300}, std::pair{kStaging - 1, kStaging - 1}})
    EXPECT_EQ(ColorAt(x, y), (Rgba{0, 0, 0, 0})) << x << "," << y;
}

TEST_F(GraphPipelineTest, PointsAreSquaresOfTheirSizeInDeviceUnits) {
  // Size "Zero" draws the smallest square, 1/256 on either side: 3.125 by
  // 2.34 pixels, here centred on the middle of pixel (400, 300).
  size_t tiny = AddPlot("Scatter", {Series("tx", {1.0f / 800}), Series("ty", {1.0f / 600}), "", "", Constant("one", 1)});
  size_t sized = AddPlot("Scatter", {Series("sx", {0.5f}), Series("sy", {0.5f}), "", Constant("s", 0.05f), "one"});
  Draw();
  std::vector<uint32_t> ids = Ids();

  Coverage small = CoverageOf(ids, uint32_t(plot(tiny).startuid));
  EXPECT_EQ(small.maxx - small.minx + 1, 3);
  EXPECT_EQ(small.maxy - small.miny + 1, 3);
  EXPECT_EQ(small.count, 9);
  EXPECT_EQ(small.minx, 399);
  EXPECT_EQ(small.miny, 299);

  // 0.05 on either side of chart (0.5, 0.5): 40 x 30 pixels about (600, 450).
  Coverage big = CoverageOf(ids, uint32_t(plot(sized).startuid));
  EXPECT_EQ(big.minx, 580);
  EXPECT_EQ(big.maxx, 619);
  EXPECT_EQ(big.miny, 435);
  EXPECT_EQ(big.maxy, 464);
  EXPECT_EQ(big.count, 40 * 30);
}

// The axes cover what lies under them and mark no point, so a click on an
// axis picks nothing there.
TEST_F(GraphPipelineTest, AxesWriteNoIdentifier) {
  // A first plot whose range starts at the lowest identifier this program
  // has left, and squares along the left and bottom edges, under the axes.
  size_t edges = AddPlot("Scatter", {Series("ex", {-1.0f, 0.0f, -0.5f}), Series("ey", {0.0f, -1.0f, 0.5f}), "",
                                     Constant("s", 0.05f), "", Constant("green", 1), "", Constant("one", 1)});
  Draw();
  std::vector<uint32_t> ids = Ids();
  std::vector<Rgba> colors(size_t(kWidth) * kHeight);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, staging().fbo);
  glReadBuffer(GL_COLOR_ATTACHMENT0);
  glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, colors.data());
  int axisPixels = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const uint32_t id = IdAt(ids, x, y);
      if (colors[size_t(y) * kWidth + size_t(x)] == Rgba{255, 0, 0, 255}) {
        ++axisPixels;
        EXPECT_EQ(id, 0u) << x << "," << y;
      } else if (id != 0) {
        EXPECT_GE(id, plot(edges).startuid) << x << "," << y;
        EXPECT_LT(id, plot(edges).startuid + 3) << x << "," << y;
      }
    }
  EXPECT_GT(axisPixels, 100);
  // The square in the open still carries its identifier.
  EXPECT_EQ(IdAt(ids, 200, 450), plot(edges).startuid + 2);
}

// The readout's cross and text cover what lies under them on screen but
// not among the pick identifiers: a click on the marked point, or under the
// text, still finds the point there, in this frame and the next.
TEST_F(GraphPipelineTest, ReadoutMarksWriteNoIdentifier) {
  // The smallest square, 3 x 3 pixels about pixel (400, 300), marked; and
  // a large square under the text in the top right corner.
  size_t tiny = AddPlot("Scatter", {Series("tx", {1.0f / 800}), Series("ty", {1.0f / 600}), "", "", Constant("one", 1)});
  size_t corner = AddPlot("Scatter", {Series("cx", {0.58f}), Series("cy", {0.815f}), "", Constant("s", 0.4f), "",
                                      "one", "", "one"});
  graph::ToggleReadout(scene_.readout);
  graph::MarkPick(scene_.readout, scene_.chart, {int64_t(tiny), 0});
  ASSERT_TRUE(scene_.readout.mark.has_value());

  for (int frame = 0; frame < 2; ++frame) {
    Draw();
    EXPECT_EQ(ColorAt(400, 300), (Rgba{255, 0, 0, 255})) << "the cross over the point, frame " << frame;
    const std::vector<uint32_t> ids = Ids();
    const Coverage small = CoverageOf(ids, uint32_t(plot(tiny).startuid));
    EXPECT_EQ(small.count, 9) << "frame " << frame;
    EXPECT_EQ(small.minx, 399);
    EXPECT_EQ(small.miny, 299);

    // The text: right of column 474, between rows 498 and 590 from the
    // bottom, all of it over the corner square.
    std::vector<Rgba> colors(size_t(kWidth) * kHeight);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, staging().fbo);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, colors.data());
    int textPixels = 0;
    for (int y = 490; y < kHeight; ++y)
      for (int x = 470; x < kWidth; ++x)
        if (colors[size_t(y) * kWidth + size_t(x)] == Rgba{255, 0, 0, 255}) {
          ++textPixels;
          EXPECT_EQ(IdAt(ids, x, y), plot(corner).startuid) << x << "," << y << ", frame " << frame;
        }
    EXPECT_GT(textPixels, 100) << "frame " << frame;
  }
}

TEST_F(GraphPipelineTest, ColorShiftScalesTheChannels) {
  size_t shifted = AddPlot("Scatter", {Series("x1", {-0.5f}), "", "", Constant("s", 0.05f), Constant("half", 0.5f),
                                       "half", "half", Constant("one", 1)});
  size_t clamped = AddPlot("Scatter", {Series("x2", {0.5f}), "", "", "s", Constant("high", 0.9f), "half", "half", "one"});
  scene_.chart.Plots[shifted].ColorShift = {0.2f, 0.0f, -0.2f};
  scene_.chart.Plots[clamped].ColorShift = {0.5f, 0.0f, 0.0f};
  Draw();

  ExpectColorNear(ColorAt(200, 300), Rgba{153, 128, 102, 255});  // chart (-0.5, 0): (0.6, 0.5, 0.4)
  // 0.9 * 1.5 is stored as 1.
  EXPECT_EQ(ColorAt(600, 300)[0], 255);
}

TEST_F(GraphPipelineTest, CandlesSwapRedAndGreenUnlessTheyRise) {
  // Three candles at x -0.5, 0, 0.5, 0.2 wide: rising, falling, flat. The
  // wick runs over the body's middle; the body is sampled beside it.
  Series("cx", {-0.5f, 0.0f, 0.5f});
  Series("open", {-0.2f, 0.2f, 0.1f});
  Series("close", {0.2f, -0.2f, 0.1f});
  Series("lo", {-0.3f, -0.3f, 0.1f});
  Series("hi", {0.3f, 0.3f, 0.1f});
  AddPlot("Candle", {"cx", "open", "", Constant("w", 0.2f), Constant("r", 1.0f), Constant("g", 0.25f),
                     Constant("b", 0.5f), Constant("a", 1.0f), "close", "lo", "hi"});
  Draw();
  const Rgba kept{255, 64, 128, 255}, swapped{64, 255, 128, 255};
  ExpectColorNear(ColorAt(200 - 30, 300), kept);
  ExpectColorNear(ColorAt(400 - 30, 300), swapped);
  // The flat candle's body is the one-pixel row at its value, 0.1 -> 330.
  ExpectColorNear(ColorAt(600 - 30, 330), swapped);
  EXPECT_EQ(ColorAt(600 - 30, 332), (Rgba{0, 0, 0, 0}));
}

TEST_F(GraphPipelineTest, ZeroSizeCandleIsOnePixelWide) {
  // Body from -0.5 to 0.5 (rows 150..450), wick from -0.8 to 0.8 (rows 60..540).
  size_t candle = AddPlot("Candle", {Series("cx", {0.0f}), Series("open", {-0.5f}), "", "", Constant("one", 1), "",
                                     "", "one", Series("close", {0.5f}), Series("lo", {-0.8f}), Series("hi", {0.8f})});
  Draw();
  std::vector<uint32_t> ids = Ids();
  Coverage c = CoverageOf(ids, uint32_t(plot(candle).startuid));
  EXPECT_EQ(c.minx, 400);
  EXPECT_EQ(c.maxx, 400);
  EXPECT_EQ(IdAt(ids, 400, 300), plot(candle).startuid);  // body
  EXPECT_EQ(IdAt(ids, 400, 500), plot(candle).startuid);  // wick only
  EXPECT_EQ(c.miny, 61);  // the wick's one-pixel shift is at its miny end
  EXPECT_EQ(c.maxy, 539);
}

// The rows and columns one candle covers, exactly: every edge falls on a
// whole pixel boundary, so each row is in or out without a tie. Body from
// -0.5 to 0.5 (boundaries 150 and 450), 0.2 wide (columns 360 to 440);
// wick from -0.8 to 0.8 (boundaries 60 and 540), 0.05 wide (390 to 410).
// The body's extra pixel lies at its top, the wick's at its low end, and
// both grow one pixel to the right.
TEST_F(GraphPipelineTest, CandleRowsAndColumnsAreExact) {
  size_t candle = AddPlot("Candle", {Series("cx", {0.0f}), Series("open", {-0.5f}), "", Constant("w", 0.2f),
                                     Constant("one", 1), "", "", "one", Series("close", {0.5f}),
                                     Series("lo", {-0.8f}), Series("hi", {0.8f})});
  Draw();
  const std::vector<uint32_t> ids = Ids();
  const uint32_t id = uint32_t(plot(candle).startuid);
  // The first and last row holding the candle's id in a column, -1 if none.
  auto rows = [&](int x) {
    std::pair<int, int> found{-1, -1};
    for (int y = 0; y < kHeight; ++y)
      if (IdAt(ids, x, y) == id) found = {found.first < 0 ? y : found.first, y};
    return found;
  };
  auto columns = [&](int y) {
    std::pair<int, int> found{-1, -1};
    for (int x = 0; x < kWidth; ++x)
      if (IdAt(ids, x, y) == id) found = {found.first < 0 ? x : found.first, x};
    return found;
  };
  EXPECT_EQ(rows(370), std::make_pair(150, 450)) << "body beside the wick";
  EXPECT_EQ(rows(440), std::make_pair(150, 450)) << "the body's extra column";
  EXPECT_EQ(rows(441), std::make_pair(-1, -1));
  EXPECT_EQ(rows(400), std::make_pair(61, 539)) << "wick over the body";
  EXPECT_EQ(rows(410), std::make_pair(61, 539)) << "the wick's extra column";
  EXPECT_EQ(columns(300), std::make_pair(360, 440)) << "a body row";
  EXPECT_EQ(columns(100), std::make_pair(390, 410)) << "a wick row below the body";
  EXPECT_EQ(columns(500), std::make_pair(390, 410)) << "a wick row above the body";
  EXPECT_EQ(CoverageOf(ids, id).count, 81 * 301 + 21 * (479 - 301));
}

TEST_F(GraphPipelineTest, PointsBeyondZThousandAreClipped) {
  size_t points = AddPlot("Scatter", {Series("x", {-0.5f, 0.0f, 0.5f}), "", Series("z", {500.0f, -500.0f, 1500.0f}),
                                      Constant("s", 0.02f)});
  Draw();
  std::vector<uint32_t> ids = Ids();
  const uint32_t first = uint32_t(plot(points).startuid);
  EXPECT_EQ(IdAt(ids, 200, 300), first);
  EXPECT_EQ(IdAt(ids, 400, 300), first + 1);
  EXPECT_EQ(CoverageOf(ids, first + 2).count, 0);
}

TEST_F(GraphPipelineTest, LaterDrawsCover) {
  // Listed candle, line, points: the stages still draw points, then the
  // line, then candles; within a stage the later plot covers.
  size_t candle = AddPlot("Candle", {Series("cx", {0.3f}), Series("open", {-0.1f}), "", Constant("w", 0.1f), "", "", "",
                                     "", Series("close", {0.1f}), "open", "close"});
  // The line runs along the middle of row 300 from x -0.5 to 0.5.
  size_t line = AddPlot("Line", {Series("lx", {-0.5f, 0.5f}), Series("ly", {1.0f / 600, 1.0f / 600})});
  size_t under = AddPlot("Scatter", {Series("px", {0.0f}), Series("py", {0.0f}), "", Constant("s", 0.1f)});
  size_t over = AddPlot("Scatter", {Series("qx", {0.05f}), Series("qy", {0.05f}), "", "s"});
  Draw();
  std::vector<uint32_t> ids = Ids();
  EXPECT_EQ(IdAt(ids, 370, 280), plot(under).startuid);     // first points only
  EXPECT_EQ(IdAt(ids, 420, 320), plot(over).startuid);      // both squares
  EXPECT_EQ(IdAt(ids, 370, 300), plot(line).startuid + 1);  // line over a square
  EXPECT_EQ(IdAt(ids, 250, 300), plot(line).startuid + 1);
  EXPECT_EQ(IdAt(ids, 520, 300), plot(candle).startuid);    // candle over the line
  EXPECT_EQ(IdAt(ids, 520, 320), plot(candle).startuid);
}

TEST_F(GraphPipelineTest, HiddenPlotsAreNotDrawn) {
  size_t shown = AddPlot("Scatter", {Series("ax", {-0.5f}), "", "", Constant("s", 0.05f), Constant("one", 1)});
  size_t hidden = AddPlot("Scatter", {Series("bx", {0.5f}), "", "", "s", "one"});
  scene_.chart.Plots[hidden].Hide = true;
  Draw();
  std::vector<uint32_t> ids = Ids();
  EXPECT_EQ(IdAt(ids, 200, 300), plot(shown).startuid);
  EXPECT_EQ(IdAt(ids, 600, 300), 0u);
  EXPECT_EQ(CoverageOf(ids, uint32_t(plot(hidden).startuid)).count, 0);
  EXPECT_EQ(ColorAt(600, 300), (Rgba{0, 0, 0, 0}));
}

TEST_F(GraphPipelineTest, IdentifiersAreStartPlusIndex) {
  // Scatter points at x -0.5, 0, 0.5 on a constant y; a line through
  // (-0.5, -0.5), (0, -0.5), (0.5, -0.4); two candles from -0.3 to -0.1.
  size_t points = AddPlot("Scatter", {Series("px", {-0.5f, 0.0f, 0.5f}), Constant("py", 0.5f), "", Constant("s", 0.02f)});
  size_t line = AddPlot("Line", {Series("lx", {-0.5f, 0.0f, 0.5f}), Series("ly", {-0.5f + 1.0f / 600, -0.5f + 1.0f / 600, -0.4f})});
  size_t candles = AddPlot("Candle", {Series("cx", {-0.5f, 0.5f}), Series("open", {-0.3f, -0.3f}), "", Constant("w", 0.1f),
                                      "", "", "", "", Series("close", {-0.1f, -0.1f}), "open", "close"});
  // A missing Y draws at y 0.
  size_t noY = AddPlot("Scatter", {Series("nx", {0.25f}), "Gone", "", "s"});
  Draw();
  std::vector<uint32_t> ids = Ids();
  const uint64_t p = plot(points).startuid, l = plot(line).startuid, c = plot(candles).startuid;
  EXPECT_EQ(IdAt(ids, 200, 450), p);
  EXPECT_EQ(IdAt(ids, 400, 450), p + 1);
  EXPECT_EQ(IdAt(ids, 600, 450), p + plot(points).NumData - 1);
  EXPECT_EQ(IdAt(ids, 300, 150), l + 1);  // a segment carries its second end's id
  EXPECT_EQ(IdAt(ids, 500, 165), l + 2);
  EXPECT_EQ(CoverageOf(ids, uint32_t(l)).count, 0);
  EXPECT_EQ(IdAt(ids, 200, 240), c);
  EXPECT_EQ(IdAt(ids, 600, 240), c + 1);
  EXPECT_EQ(IdAt(ids, 500, 300), plot(noY).startuid);
}

}  // namespace
