// A logarithmic y axis in the real viewer, driven by real X input.
//
// log_decades.json starts with View.LogY over 0.1 .. 1e5, that is log10
// -1 .. 5 across the window's 600 rows: 100 rows a decade, the value 10^k
// on row 500 - 100 k. Its series y spans five decades (1 .. 1e5) and holds
// 0 and -5, which a log axis leaves out: the blue squares "dots" and the
// green line "walk" over x = -0.8, -0.6, … 0.6 (columns 80, 160, … 640)
// have nothing at x = -0.4 (column 240), where y is 0. log_decades_linear.json
// is the same chart without LogY.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "e2e_fixture.h"
#include "graph/draw/seglines.h"
#include "status_assert.h"

namespace {

using e2e::Image;
using e2e::kStepTimeout;
using e2e::Rgb;

constexpr Rgb kRed{255, 0, 0};
constexpr Rgb kGreen{0, 255, 0};
constexpr Rgb kBlue{0, 0, 255};

// A y label's glyph cells: one label unit is 0.01 of the width (8 pixels)
// across and 0.01 of the height (6 pixels) up; a cell is 0.8 units wide
// and 1.6 high, the pitch 1.1 units. The first cell starts 1.1 units
// before the anchor, 0.044 of the width (35.2 pixels) from the left edge.
constexpr double kFirstCellLeft = 35.2 - 8.8;
constexpr double kCellPitch = 8.8;
constexpr double kCellWidth = 6.4;   // pixels per font unit across
constexpr double kCellUnitUp = 4.8;  // pixels per font unit up

// Segments sampled at a point on each that no other segment of the digits,
// "E" and "-" passes, in font units (x right, y up from the baseline).
struct Sample {
  uint16_t bit;
  double x, y;
};
constexpr Sample kSamples[] = {
    {graph::A1, 0.25, 2}, {graph::A2, 0.75, 2}, {graph::B, 1, 1.5},    {graph::C, 1, 0.5},
    {graph::D1, 0.25, 0}, {graph::D2, 0.75, 0}, {graph::E, 0, 0.5},    {graph::F, 0, 1.5},
    {graph::G1, 0.25, 1}, {graph::G2, 0.75, 1}, {graph::I, 0.5, 1.55}, {graph::L, 0.5, 0.45},
    {graph::J, 0.75, 1.5},
};
constexpr uint16_t kSampled = graph::A1 | graph::A2 | graph::B | graph::C | graph::D1 | graph::D2 | graph::E |
                              graph::F | graph::G1 | graph::G2 | graph::I | graph::L | graph::J;

// The sampled segments lit red in cell `cell` of the label on `baseline`:
// each sample is read from the pixel that holds its point (the glyphs'
// two-pixel lines cover the pixels whose centres lie within a pixel of
// them).
uint16_t MaskAt(const Image& image, int baseline, int cell) {
  const double left = kFirstCellLeft + cell * kCellPitch;
  uint16_t mask = 0;
  for (const Sample& s : kSamples) {
    const int x = int(std::floor(left + s.x * kCellWidth));
    const int y = int(std::floor(baseline - s.y * kCellUnitUp));
    if (e2e::Near(image.At(x, y), kRed, 60)) mask |= s.bit;
  }
  return mask;
}

// The label standing on `baseline`, read cell by cell as the character
// whose sampled segments differ least from what is lit ('?' when two tie,
// ' ' for an empty cell), for up to `cells` cells.
std::string LabelAt(const Image& image, int baseline, int cells) {
  std::string text;
  for (int cell = 0; cell < cells; ++cell) {
    const uint16_t seen = MaskAt(image, baseline, cell);
    char best = ' ';
    int bestDistance = std::popcount(unsigned(seen));
    bool tie = false;
    for (char c : std::string("0123456789E-")) {
      const int distance = std::popcount(unsigned((graph::char2segs(c) & kSampled) ^ seen));
      if (distance < bestDistance) best = c, bestDistance = distance, tie = false;
      else if (distance == bestDistance) tie = true;
    }
    text += tie && bestDistance > 0 ? '?' : best;
  }
  return text;
}

// The decade labels 1 .. 1E4 on rows 500 .. 100, each followed by an
// empty cell, as read from the window.
std::vector<std::string> DecadeLabels(const Image& image) {
  std::vector<std::string> labels;
  for (int k = 0; k <= 4; ++k) labels.push_back(LabelAt(image, 500 - 100 * k, 5));
  return labels;
}

// The red pixels around the label on `baseline`, row by row, for a
// failure's message.
std::string LabelPixels(const Image& image, int baseline) {
  std::string rows = "label on row " + std::to_string(baseline) + ":";
  for (int y = baseline - 12; y <= baseline + 2; ++y) {
    rows += "\n";
    for (int x = 20; x < 72; ++x) rows += e2e::Near(image.At(x, y), kRed, 60) ? '#' : '.';
  }
  return rows;
}

const std::vector<std::string> kDecades = {"1    ", "10   ", "100  ", "1000 ", "1E4  "};

// Pixels of the plots' colours in columns x0..x1.
int PlotPixelsIn(const Image& image, int x0, int x1) {
  int count = 0;
  for (int y = 0; y < image.height; ++y)
    for (int x = x0; x <= x1; ++x)
      if (e2e::Near(image.At(x, y), kGreen, 60) || e2e::Near(image.At(x, y), kBlue, 60)) ++count;
  return count;
}

TEST(LogAxes, DecadeLabelsGapsToggleBackAndPick) {
  // The linear picture first, and its pick of point 6 (x 0.4, y 1e4: row
  // 540, the square's upper left part, clear of the line).
  Image linear;
  {
    e2e::ViewerRun run;
    ASSERT_TRUE(Ok(run.Start("log_decades_linear.json")));
    ASSERT_TRUE(Ok(run.session().WaitForPixel(554, 537, [](Rgb p) { return e2e::Near(p, kBlue); }, kStepTimeout)));
    ASSERT_TRUE(Ok(run.session().WaitFrames(2, kStepTimeout)));
    auto image = run.session().Capture();
    ASSERT_TRUE(Ok(image));
    linear = *image;
    // The square of y = 0 on the bottom edge, part of it under the axis.
    EXPECT_GT(PlotPixelsIn(linear, 226, 254), 0);
    ASSERT_TRUE(Ok(run.session().Click(e2e::kLeftButton, 554, 537, kStepTimeout)));
    ASSERT_TRUE(Ok(run.session().viewer().WaitForLine("dots 6", kStepTimeout)));
    auto output = run.Quit();
    ASSERT_TRUE(Ok(output));
    EXPECT_EQ(*output, "dots 6\nExit OK\n");
  }

  e2e::ViewerRun run;
  ASSERT_TRUE(Ok(run.Start("log_decades.json")));
  e2e::XSession& session = run.session();
  ASSERT_TRUE(Ok(session.viewer().WaitForLine("y: 2 values not above 0 left out of the log axis", kStepTimeout)));
  auto labelled = run.WaitForImage([](const Image& i) { return DecadeLabels(i) == kDecades; }, "decade labels",
                                   kStepTimeout);
  if (!Ok(labelled)) {
    auto image = session.Capture();
    ASSERT_TRUE(Ok(image));
    for (int k = 0; k <= 4; ++k) ADD_FAILURE() << LabelPixels(*image, 500 - 100 * k);
  }
  ASSERT_TRUE(Ok(labelled)) << testing::PrintToString(DecadeLabels(*session.Capture()));
  // Point 4 (1000) on row 200, point 6 (1e4) on row 100; nothing at all
  // where y is 0, neither square nor the line's segments to it.
  EXPECT_TRUE(e2e::Near(labelled->At(394, 200), kBlue));
  EXPECT_TRUE(e2e::Near(labelled->At(554, 97), kBlue));
  EXPECT_EQ(PlotPixelsIn(*labelled, 170, 310), 0);
  EXPECT_GT(PlotPixelsIn(*labelled, 310, 330), 0);

  // Shift+Y: the linear picture, pixel for pixel.
  ASSERT_TRUE(Ok(session.PressKey(XK_Shift_L)));
  ASSERT_TRUE(Ok(session.TapKey(XK_y)));
  ASSERT_TRUE(Ok(session.ReleaseKey(XK_Shift_L)));
  auto toggled = run.WaitForImage([&](const Image& i) { return i.pixels == linear.pixels; }, "the linear picture",
                                  kStepTimeout);
  EXPECT_TRUE(Ok(toggled));

  // And back: the log picture again; its pick prints the linear one's line.
  ASSERT_TRUE(Ok(session.PressKey(XK_Shift_L)));
  ASSERT_TRUE(Ok(session.TapKey(XK_y)));
  ASSERT_TRUE(Ok(session.ReleaseKey(XK_Shift_L)));
  EXPECT_TRUE(Ok(run.WaitForImage([&](const Image& i) { return i.pixels == labelled->pixels; }, "the log picture",
                                  kStepTimeout)));
  ASSERT_TRUE(Ok(session.Click(e2e::kLeftButton, 554, 97, kStepTimeout)));
  ASSERT_TRUE(Ok(session.viewer().WaitForLine("dots 6", kStepTimeout)));

  auto output = run.Quit();
  ASSERT_TRUE(Ok(output));
  EXPECT_EQ(*output, "y: 2 values not above 0 left out of the log axis\ndots 6\nExit OK\n");
}

}  // namespace
