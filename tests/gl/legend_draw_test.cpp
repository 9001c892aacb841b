// The legend drawn on the real driver: the box, swatches and names land in
// staging's colour where the layout puts them, hidden plots' rows dimmed,
// while the pick identifiers under the box stay as the plots wrote them;
// and turning the legend off gives back the frame as it was, bit for bit.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "graph/draw/frame.h"
#include "graph/draw/legend.h"
#include "scene_test.h"

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr int kStaging = 4096;

using Rgba = std::array<uint8_t, 4>;

class LegendDrawTest : public SceneTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(SceneTest::SetUp());
    for (const char* name : {"one", "half"})
      scene_.chart.Data.emplace(name, std::make_unique<graph::DataSeriesConst>(name[0] == 'o' ? 1.0f : 0.25f));
    // A green square, half a window unit on each side, about window pixel
    // (715, 536) from the top left: it covers the legend's corner.
    scene_.chart.Data.emplace("sx", std::make_unique<graph::DataSeriesArr>(std::vector<float>{0.7875f}));
    scene_.chart.Data.emplace("sy", std::make_unique<graph::DataSeriesArr>(std::vector<float>{-0.7867f}));
    AddPlot("square", {"sx", "sy", "Zero", "half", "Zero", "one", "Zero", "one"});
    // A blue plot, hidden.
    AddPlot("hidden one", {"sx", "sy", "Zero", "half", "Zero", "Zero", "one", "one"});
    scene_.chart.Plots[1].Hide = true;
  }

  void AddPlot(const std::string& name, std::vector<std::string> channels) {
    graph::Plot plot;
    plot.Name = name;
    plot.Style = "Scatter";
    plot.Values = std::move(channels);
    plot.SetupVAO(scene_.chart.Data);
    scene_.chart.Plots.push_back(plot);
  }

  void Draw() {
    graph::DrawFrame(scene_, graph::NewChartView(), kWidth, kHeight);
    ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  }

  const korvo::Fbo& staging() const { return scene_.pipeline.Fbos.at("staging"); }

  // Staging's colour of the window's part, row by row from the bottom.
  std::vector<Rgba> Colors() const {
    std::vector<Rgba> colors(size_t(kWidth) * kHeight);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, staging().fbo);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, colors.data());
    return colors;
  }
};

// Window pixel (x, y) from the top left in a list of rows from the bottom.
template <typename T>
T At(const std::vector<T>& pixels, int stride, int x, int y) {
  return pixels[size_t(kHeight - 1 - y) * size_t(stride) + size_t(x)];
}

bool Near(const Rgba& a, const Rgba& b) {
  for (int k = 0; k < 3; ++k)
    if (std::abs(int(a[k]) - int(b[k])) > 2) return false;
  return true;
}

// Pixels of a colour within a rectangle.
int Count(const std::vector<Rgba>& colors, const graph::PixelRect& rect, const Rgba& color) {
  int count = 0;
  for (int y = rect.top; y < rect.top + rect.height; ++y)
    for (int x = rect.left; x < rect.left + rect.width; ++x)
      if (Near(At(colors, kWidth, x, y), color)) ++count;
  return count;
}

TEST_F(LegendDrawTest, DrawsTheBoxSwatchesAndNamesInColourOnly) {
  scene_.legend.on = true;
  const graph::LegendLayout layout = graph::LayOutLegend(graph::LegendItems(scene_.chart), kWidth, kHeight);
  ASSERT_EQ(layout.rows.size(), 2u);
  for (int frame = 0; frame < 2; ++frame) {
    ASSERT_NO_FATAL_FAILURE(Draw());
    const std::vector<Rgba> colors = Colors();
    const std::vector<uint32_t> ids = staging().ReadUint32(1);
    const uint32_t square = uint32_t(scene_.chart.Plots[0].startuid);

    // The square's identifier everywhere under the box, outline and text
    // included.
    const graph::PixelRect& box = layout.box;
    int others = 0;
    for (int y = box.top; y < box.top + box.height; ++y)
      for (int x = box.left; x < box.left + box.width; ++x) others += At(ids, kStaging, x, y) != square;
    EXPECT_EQ(others, 0) << "frame " << frame;

    // Black inside the box, the square's green beside it.
    EXPECT_EQ(At(colors, kWidth, box.left + 3, box.top + 3), (Rgba{0, 0, 0, 255}));
    EXPECT_EQ(At(colors, kWidth, box.left - 4, box.top + 10), (Rgba{0, 255, 0, 255}));
    // The outline in the axes' red.
    EXPECT_EQ(At(colors, kWidth, box.left + 40, box.top), (Rgba{255, 0, 0, 255}));

    // Row 0: a green swatch and red letters. Row 1 (hidden): blue and red
    // at 35 %, and nothing at full strength.
    const graph::LegendRow& shown = layout.rows[0];
    const graph::LegendRow& hidden = layout.rows[1];
    EXPECT_TRUE(Near(At(colors, kWidth, shown.swatch.left + 7, shown.swatch.top + 7), Rgba{0, 255, 0, 255}));
    EXPECT_TRUE(Near(At(colors, kWidth, hidden.swatch.left + 7, hidden.swatch.top + 7), Rgba{0, 0, 89, 255}));
    const graph::PixelRect shownText{shown.textleft, shown.area.top, box.left + box.width - shown.textleft - 2,
                                     shown.area.height};
    const graph::PixelRect hiddenText{hidden.textleft, hidden.area.top, shownText.width, hidden.area.height};
    EXPECT_GT(Count(colors, shownText, {255, 0, 0, 255}), 60);
    EXPECT_EQ(Count(colors, shownText, {89, 0, 0, 255}), 0);
    EXPECT_GT(Count(colors, hiddenText, {89, 0, 0, 255}), 60);
    EXPECT_EQ(Count(colors, hiddenText, {255, 0, 0, 255}), 0);
  }
}

TEST_F(LegendDrawTest, OffDrawsTheFrameAsBeforeBitForBit) {
  ASSERT_NO_FATAL_FAILURE(Draw());
  const std::vector<Rgba> before = Colors();
  const std::vector<uint32_t> idsBefore = staging().ReadUint32(1);

  graph::ToggleLegend(scene_.legend);
  ASSERT_NO_FATAL_FAILURE(Draw());
  EXPECT_NE(Colors(), before);
  graph::ToggleLegend(scene_.legend);
  ASSERT_NO_FATAL_FAILURE(Draw());
  // Scissor and blending are off again: the axes and plots come out as
  // they did.
  EXPECT_TRUE(Colors() == before);
  EXPECT_TRUE(staging().ReadUint32(1) == idsBefore);
}

}  // namespace
