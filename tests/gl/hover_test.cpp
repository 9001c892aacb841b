// The values under the cursor on the real driver: the read-back of a small
// rectangle of pick identifiers, the search on the frame drawn, when a
// search runs again, and the list drawn without writing identifiers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "scene_test.h"
#include "graph/draw/frame.h"
#include "graph/draw/hover.h"
#include "korvo/fbo.h"

namespace {

constexpr int kWidth = 800, kHeight = 600;

using FboRectTest = GlTest;

// Every rectangle reads what the whole read-back holds there, and 0 where
// it reaches past the attachment's edges.
TEST_F(FboRectTest, ReadUint32RectIsThePartOfTheWholeAttachment) {
  constexpr int kW = 64, kH = 32;
  korvo::Fbo fbo = korvo::NewFbo(kW, kH);
  fbo.AddColorTex(0);
  fbo.AddUint32Tex(1);
  std::vector<uint32_t> ids(size_t(kW) * kH);
  for (size_t i = 0; i < ids.size(); ++i) ids[i] = uint32_t(i * 7 + 1);
  glTextureSubImage2D(fbo.textures.at(1).name, 0, 0, 0, kW, kH, GL_RED_INTEGER, GL_UNSIGNED_INT, ids.data());
  struct Rect {
    int x, y, columns, rows;
  };
  for (const Rect r : {Rect{10, 5, 17, 17}, Rect{0, 0, 17, 17}, Rect{-8, -8, 17, 17}, Rect{55, 20, 17, 17},
                       Rect{-3, 25, 70, 10}, Rect{64, 0, 4, 4}, Rect{-17, 3, 17, 2}, Rect{2, 2, 1, 1}}) {
    std::vector<uint32_t> expected;
    for (int row = r.y; row < r.y + r.rows; ++row)
      for (int column = r.x; column < r.x + r.columns; ++column)
        expected.push_back(column >= 0 && column < kW && row >= 0 && row < kH ? ids[size_t(row) * kW + size_t(column)]
                                                                              : 0);
    EXPECT_EQ(fbo.ReadUint32Rect(1, r.x, r.y, r.columns, r.rows), expected)
        << "rect at " << r.x << ", " << r.y << " of " << r.columns << " x " << r.rows;
  }
  EXPECT_TRUE(fbo.ReadUint32Rect(1, 0, 0, 0, 5).empty());
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// An input with the cursor where the test puts it and no key or button.
class CursorAt final : public graph::InputSource {
 public:
  bool KeyPressed(int) override { return false; }
  bool ButtonPressed(int) override { return false; }
  graph::CursorPosition Cursor() override {
    ++asked;
    return position;
  }
  graph::CursorPosition position{0, 0};
  int asked = 0;
};

// Plot A, green, with its point at the window's centre (columns 398 to
// 401); plot B, blue, 8 pixels right of it (columns 406 to 409); plot C, a
// candle far off in the top left. All squares are of the smallest size.
class HoverTest : public SceneTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(SceneTest::SetUp());
    auto& data = scene_.chart.Data;
    data.emplace("One", std::make_unique<graph::DataSeriesConst>(1.0f));
    Series("ax", {0.0f}, "ay", {0.0f});
    Series("bx", {0.5f, 0.02f}, "by", {0.5f, 0.0f});
    Series("cx", {-0.5f}, "cy", {0.6f});
    data.emplace("cclose", std::make_unique<graph::DataSeriesArr>(std::vector<float>{0.5f}));
    data.emplace("size", std::make_unique<graph::DataSeriesConst>(0.05f));
    AddPlot("A", "Scatter", {"ax", "ay", "Zero", "Zero", "Zero", "One", "Zero", "One"});
    AddPlot("B", "Scatter", {"bx", "by", "Zero", "Zero", "Zero", "Zero", "One", "One"});
    AddPlot("C", "Candle", {"cx", "cy", "Zero", "size", "One", "Zero", "Zero", "One", "cclose", "cclose", "cy"});
    scene_.readout.on = true;
  }

  void Series(const std::string& x, std::vector<float> xs, const std::string& y, std::vector<float> ys) {
    scene_.chart.Data.emplace(x, std::make_unique<graph::DataSeriesArr>(std::move(xs)));
    scene_.chart.Data.emplace(y, std::make_unique<graph::DataSeriesArr>(std::move(ys)));
  }

  void AddPlot(const std::string& name, const std::string& style, std::vector<std::string> values) {
    graph::Plot plot;
    plot.Name = name;
    plot.Style = style;
    plot.Values = std::move(values);
    plot.SetupVAO(scene_.chart.Data);
    scene_.chart.Plots.push_back(plot);
  }

  void Frame() { graph::DrawFrame(scene_, graph::NewChartView(), kWidth, kHeight); }

  bool Update(graph::MouseState mouse = {}) {
    return graph::UpdateHover(scene_.hover, scene_.chart, scene_.pipeline, scene_.readout, input_, mouse, kWidth,
                              kHeight);
  }

  std::vector<uint32_t> Ids() { return scene_.pipeline.Fbos.at("staging").ReadUint32Rows(1, 0, kHeight); }

  CursorAt input_;
};

const graph::HoverEntry kA{{"A 0", "X 0", "Y 0"}, {0, 1, 0}};
const graph::HoverEntry kB{{"B 1", "X 0.02", "Y 0"}, {0, 0, 1}};

TEST_F(HoverTest, ListsEachPlotsNearestPointAndSearchesOnlyWhenSomethingMoved) {
  Frame();
  input_.position = {403.5, 300.5};
  EXPECT_TRUE(Update());
  EXPECT_EQ(scene_.hover.shown, (std::vector<graph::HoverEntry>{kA, kB}));

  // Resting: the cursor is asked, nothing is searched and nothing changes.
  EXPECT_FALSE(Update());
  EXPECT_FALSE(graph::HoverSearchDue(scene_.hover));

  // A frame drawn: its ids may differ, so the next iteration searches
  // again without waiting; the same points give no further frame.
  Frame();
  EXPECT_TRUE(graph::HoverSearchDue(scene_.hover));
  EXPECT_FALSE(Update());
  EXPECT_FALSE(graph::HoverSearchDue(scene_.hover));
  EXPECT_EQ(scene_.hover.shown, (std::vector<graph::HoverEntry>{kA, kB}));

  // Four pixels right, A's nearest pixel is 9 away: only B.
  input_.position = {410.5, 300.5};
  EXPECT_TRUE(Update());
  EXPECT_EQ(scene_.hover.shown, (std::vector<graph::HoverEntry>{kB}));

  // B hidden (as a pick does) before a frame without it is drawn: its ids
  // on screen are ignored.
  scene_.chart.Plots[1].Hide = true;
  input_.position = {403.5, 301.5};
  EXPECT_TRUE(Update());
  EXPECT_EQ(scene_.hover.shown, (std::vector<graph::HoverEntry>{kA}));
  scene_.chart.Plots[1].Hide = false;

  // A button held, or the cursor outside the window: nothing listed.
  graph::MouseState held;
  held.buttonstatus = true;
  EXPECT_TRUE(Update(held));
  EXPECT_TRUE(scene_.hover.shown.empty());
  input_.position = {403.5, -0.5};
  EXPECT_FALSE(Update());

  // The readout off: nothing listed, the cursor not even asked, and no
  // search due after a frame.
  input_.position = {403.5, 300.5};
  ASSERT_TRUE(Update());
  scene_.readout.on = false;
  const int asked = input_.asked;
  EXPECT_TRUE(Update());
  EXPECT_TRUE(scene_.hover.shown.empty());
  EXPECT_EQ(input_.asked, asked);
  Frame();
  EXPECT_FALSE(graph::HoverSearchDue(scene_.hover));
  EXPECT_FALSE(Update());
  EXPECT_EQ(input_.asked, asked);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// The list is drawn in each plot's colour in the top right corner and
// leaves the pick identifiers exactly as the plots wrote them.
TEST_F(HoverTest, TheListIsDrawnInThePlotsColoursAndWritesNoIds) {
  Frame();
  const std::vector<uint32_t> without = Ids();
  input_.position = {403.5, 300.5};
  ASSERT_TRUE(Update());
  Frame();
  EXPECT_EQ(Ids(), without);

  // Staging's colour in the corner the text takes (rows from the bottom).
  std::vector<uint8_t> rgba(size_t(kWidth) * kHeight * 4);
  glGetTextureSubImage(scene_.pipeline.Fbos.at("staging").textures.at(0).name, 0, 0, 0, 0, kWidth, kHeight, 1,
                       GL_RGBA, GL_UNSIGNED_BYTE, GLsizei(rgba.size()), rgba.data());
  int green = 0, blue = 0, other = 0;
  for (int row = kHeight - 220; row < kHeight; ++row)
    for (int column = 470; column < kWidth; ++column) {
      const uint8_t* p = &rgba[(size_t(row) * kWidth + size_t(column)) * 4];
      if (p[0] == 0 && p[1] == 255 && p[2] == 0) ++green;
      else if (p[0] == 0 && p[1] == 0 && p[2] == 255) ++blue;
      else if (p[0] || p[1] || p[2]) ++other;
    }
  EXPECT_GT(green, 100);
  EXPECT_GT(blue, 100);
  EXPECT_EQ(other, 0);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// A candle's entry: its five values, and red and green swapped when it does
// not close above its opening, as drawn; the plot's colour shift applies.
TEST_F(HoverTest, ACandlesEntryHasItsValuesAndItsDrawnColour) {
  scene_.chart.Plots[2].ColorShift = {-0.5f, 0, 0};
  const graph::HoverEntry entry = graph::HoverEntryOf(scene_.chart, 2, 0);
  EXPECT_EQ(entry.lines, (std::vector<std::string>{"C 0", "X -0.5", "Y 0.6", "CY 0.5", "MINY 0.5", "MAXY 0.6"}));
  // R 1, G 0 swapped to R 0, G 1; the shift scales red, now 0.
  EXPECT_EQ(entry.colour, (std::array<float, 3>{0, 1, 0}));
  scene_.chart.Plots[2].ColorShift = {0, -0.5f, 0};
  EXPECT_EQ(graph::HoverEntryOf(scene_.chart, 2, 0).colour, (std::array<float, 3>{0, 0.5f, 0}));
}

}  // namespace
