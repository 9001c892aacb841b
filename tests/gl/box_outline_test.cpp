// The box zoom's outline on the real driver: white on the box's edge
// pixels and black just outside them, over a plot of any colour, without
// touching the pick identifiers, and gone with the normal colour writes
// back once the box is.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "graph/draw/box_outline.h"
#include "scene_test.h"

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;

// What the window shows of staging: red, green and blue.
using Rgb = std::array<uint8_t, 3>;
constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kGreen{0, 255, 0};

class BoxOutlineTest : public SceneTest {
 protected:
  // One scatter square, green, 400 x 300 pixels about the window centre.
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(SceneTest::SetUp());
    scene_.chart.Data.emplace("one", std::make_unique<graph::DataSeriesConst>(1.0f));
    scene_.chart.Data.emplace("half", std::make_unique<graph::DataSeriesConst>(0.5f));
    graph::Plot plot;
    plot.Style = "Scatter";
    plot.Values = {"Zero", "Zero", "Zero", "half", "Zero", "one", "Zero", "one"};
    plot.SetupVAO(scene_.chart.Data);
    scene_.chart.Plots.push_back(plot);
  }

  void Draw() {
    graph::DrawFrame(scene_, graph::NewChartView(), kWidth, kHeight);
    ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  }

  // Staging's colour and id at window pixel (x, y), rows from the top.
  Rgb ColorAt(int x, int y) const {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, scene_.pipeline.Fbos.at("staging").fbo);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    std::array<uint8_t, 4> pixel{};
    glReadPixels(x, kHeight - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
    return Rgb{pixel[0], pixel[1], pixel[2]};
  }
  uint32_t IdAt(const std::vector<uint32_t>& ids, int x, int y) const {
    const int stride = scene_.pipeline.Fbos.at("staging").width;
    return ids[size_t(kHeight - 1 - y) * size_t(stride) + size_t(x)];
  }
};

struct PixelCase {
  const char* what;
  int x, y;
  Rgb outlined;
};

TEST_F(BoxOutlineTest, WhiteInsideBlackOutsideNoIdentifiersAndGoneAfter) {
  // Dragged from the bottom right to the top left: the corners' order does
  // not matter.
  EXPECT_TRUE(graph::ShowBoxOutline(scene_.boxoutline, graph::ScreenBox{{500.7, 400.2}, {300, 200}}));
  EXPECT_FALSE(graph::ShowBoxOutline(scene_.boxoutline, graph::ScreenBox{{500.7, 400.2}, {300, 200}}));
  const std::vector<PixelCase> cases = {
      {"top edge", 400, 200, kWhite},   {"above it", 400, 199, kBlack},    {"bottom edge", 400, 400, kWhite},
      {"below it", 400, 401, kBlack},   {"left edge", 300, 300, kWhite},   {"left of it", 299, 300, kBlack},
      {"right edge", 500, 300, kWhite}, {"right of it", 501, 300, kBlack}, {"top left corner", 300, 200, kWhite},
      {"outer corner", 299, 199, kBlack}, {"bottom right corner", 500, 400, kWhite}, {"inside", 400, 300, kGreen},
      {"two inside", 302, 202, kGreen},
  };
  ASSERT_NO_FATAL_FAILURE(Draw());
  const uint32_t square = uint32_t(scene_.chart.Plots[0].startuid);
  std::vector<uint32_t> ids = scene_.pipeline.Fbos.at("staging").ReadUint32(1);
  for (const PixelCase& c : cases) {
    EXPECT_EQ(ColorAt(c.x, c.y), c.outlined) << c.what;
    EXPECT_EQ(IdAt(ids, c.x, c.y), square) << c.what;
  }

  EXPECT_TRUE(graph::ShowBoxOutline(scene_.boxoutline, std::nullopt));
  ASSERT_NO_FATAL_FAILURE(Draw());
  ids = scene_.pipeline.Fbos.at("staging").ReadUint32(1);
  for (const PixelCase& c : cases) {
    EXPECT_EQ(ColorAt(c.x, c.y), kGreen) << c.what;
    EXPECT_EQ(IdAt(ids, c.x, c.y), square) << c.what;
  }
}

}  // namespace
