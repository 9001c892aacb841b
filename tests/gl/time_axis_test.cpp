// Time axes on the real driver: a chart whose plots' X (or Y) is a time
// series, drawn at two window sizes, read back glyph by glyph from
// staging's colour where the labels stand: calendar labels at their ticks,
// the date above the first label of each day, the colons of the text font.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "graph/data/time_stamp.h"
#include "graph/draw/axes.h"
#include "graph/draw/frame.h"
#include "axis_label_readback.h"
#include "scene_test.h"

namespace {

constexpr std::int64_t kSecond = 1000000000;
// 2010-03-14 00:00 UTC, the chart's origin.
const std::int64_t kOrigin = graph::DaysFromCivil(2010, 3, 14) * 86400 * kSecond;

using Rgba = std::array<uint8_t, 4>;

class TimeAxisTest : public SceneTest {
 protected:
  // A scatter plot of one point far outside the view over the series "t"
  // and "v"; "t" holds times (so does "v" when timey).
  void Build(bool timey) {
    auto& data = scene_.chart.Data;
    data.emplace("t", std::make_unique<graph::DataSeriesArr>(std::vector<float>{-1e7f}));
    data.emplace("v", std::make_unique<graph::DataSeriesArr>(std::vector<float>{-1e7f}));
    graph::Plot plot;
    plot.Style = "Scatter";
    plot.Values = {"t", "v", "Zero", "Zero", "Zero", "Zero", "Zero", "Zero"};
    plot.SetupVAO(data);
    scene_.chart.Plots.push_back(plot);
    scene_.chart.Times.origin = kOrigin;
    scene_.chart.Times.names = {"t"};
    if (timey) scene_.chart.Times.names.insert("v");
  }

  // Draws the chart with x (or y) spanning min..max seconds from the origin
  // across a window of dimx x dimy, and reads staging's colour back.
  void Draw(bool horizontal, float min, float max, int dimx, int dimy) {
    graph::ChartView view = graph::NewChartView();
    (horizontal ? view.scalex : view.scaley) = 2 / (max - min);
    (horizontal ? view.translatex : view.translatey) = -(min + max) / 2;
    view_ = view;
    dimx_ = dimx, dimy_ = dimy;
    graph::DrawFrame(scene_, view, dimx, dimy);
    ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    colours_.assign(size_t(dimx) * size_t(dimy), Rgba{});
    glBindFramebuffer(GL_READ_FRAMEBUFFER, scene_.pipeline.Fbos.at("staging").fbo);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glReadPixels(0, 0, dimx, dimy, GL_RGBA, GL_UNSIGNED_BYTE, colours_.data());
  }

  bool Red(double x, double y) const {
    const int column = int(std::floor(x)), row = int(std::floor(y));
    if (column < 0 || column >= dimx_ || row < 0 || row >= dimy_) return false;
    const Rgba& p = colours_[size_t(dimy_ - 1 - row) * size_t(dimx_) + size_t(column)];
    return p[0] > 200 && p[1] < 60 && p[2] < 60;
  }

  // The label whose first cell's left edge stands at window pixel left,
  // on baseline (from the top), read back (axis_label_readback.h).
  std::string ReadLabel(double left, double baseline, int cells) const {
    return e2e::ReadAxisLabel([this](double x, double y) { return Red(x, y); }, left, baseline, 0.01 * dimx_,
                              0.01 * dimy_, cells);
  }

  // The window pixel of a position along the drawn axis.
  double Pixel(bool horizontal, double seconds) const {
    const graph::Axis2D visible = graph::Axes(view_);
    return horizontal ? (seconds - visible.minx) / (visible.maxx - visible.minx) * dimx_
                      : (visible.maxy - seconds) / (visible.maxy - visible.miny) * dimy_;
  }

  graph::ChartView view_{};
  int dimx_ = 0, dimy_ = 0;
  std::vector<Rgba> colours_;
};

// Seconds from the origin of a UTC date and time.
double At(std::int64_t year, int month, int day, int hour = 0) {
  return double((graph::DaysFromCivil(year, month, day) * 86400 + hour * 3600) - kOrigin / kSecond);
}

struct Expect {
  double seconds;        // the tick
  const char* text;      // the first line
  const char* context;   // the line above it, "" for none
};

struct Case {
  const char* name;
  float min, max;
  std::vector<Expect> labels;
};

const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      {"1 day",
       50000,
       136400,
       {{At(2010, 3, 14, 15), "15:00", "2010-03-14"},
        {At(2010, 3, 14, 18), "18:00", ""},
        {At(2010, 3, 15, 0), "00:00", "2010-03-15"},
        {At(2010, 3, 15, 3), "03:00", ""},
        {At(2010, 3, 15, 12), "12:00", ""}}},
      {"1 year",
       100 * 86400,
       465 * 86400,
       {{At(2010, 7, 1), "2010-07", ""}, {At(2010, 10, 1), "2010-10", ""}, {At(2011, 1, 1), "2011-01", ""},
        {At(2011, 4, 1), "2011-04", ""}}},
      {"50 years",
       -631152000,
       946728000,
       {{At(1995, 1, 1), "1995", ""}, {At(2000, 1, 1), "2000", ""}, {At(2035, 1, 1), "2035", ""}}},
  };
  return cases;
}

TEST_F(TimeAxisTest, XLabelsReadAsTheirCalendarTimesAtEveryWindowSize) {
  Build(false);
  for (const auto& [dimx, dimy] : {std::pair{800, 600}, std::pair{1200, 900}}) {
    for (const Case& c : Cases()) {
      SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(dimx));
      Draw(true, c.min, c.max, dimx, dimy);
      // Baselines 0.024 of the height above the bottom edge, the context's
      // 2.2 label units higher; first cells 1.1 label units left of the tick.
      const double baseline = dimy * (1 - 0.024), contextBaseline = baseline - 2.2 * 0.01 * dimy;
      for (const Expect& label : c.labels) {
        const double left = Pixel(true, label.seconds) - 1.1 * 0.01 * dimx;
        const std::string text = label.text;
        EXPECT_EQ(ReadLabel(left, baseline, int(text.size()) + 1), text + " ") << label.seconds;
        const std::string context = label.context;
        EXPECT_EQ(ReadLabel(left, contextBaseline, int(context.size()) + 1), context + " ") << label.seconds;
      }
    }
  }
}

TEST_F(TimeAxisTest, YLabelsCarryTheirDateOnTheirLine) {
  Build(true);
  Draw(false, 50000, 136400, 800, 600);
  // The first cell 0.044 of the width right of the axis, less 1.1 label units.
  const double left = 0.044 * 800 - 1.1 * 8;
  // (The first label, 15:00, stands among the x axis's labels.)
  EXPECT_EQ(ReadLabel(left, Pixel(false, At(2010, 3, 14, 18)), 6), "18:00 ");
  EXPECT_EQ(ReadLabel(left, Pixel(false, At(2010, 3, 14, 21)), 6), "21:00 ");
  EXPECT_EQ(ReadLabel(left, Pixel(false, At(2010, 3, 15, 0)), 17), "00:00 2010-03-15 ");
  EXPECT_EQ(ReadLabel(left, Pixel(false, At(2010, 3, 15, 3)), 7), "03:00  ");
}

// Without times the same chart draws the number axes, pixel for pixel.
TEST_F(TimeAxisTest, WithoutTimesTheAxesAreNumbers) {
  Build(false);
  scene_.chart.Times = {};
  Draw(true, 50000, 136400, 800, 600);
  const std::vector<Rgba> numbers = colours_;
  std::vector<float> expected;
  graph::Axis2D visible = graph::Axes(view_);
  EXPECT_EQ(visible.Lines(expected), 0);
  EXPECT_EQ(scene_.axesdata, expected);
  scene_.chart.Times.names = {"t"};
  Draw(true, 50000, 136400, 800, 600);
  EXPECT_NE(colours_, numbers);
}

}  // namespace
