// The legend of the real viewer, read back from the window's pixels glyph
// by glyph: View.Legend starts it on, L hides and shows it, a click on a
// row hides and shows that plot without printing a pick, and a chart
// without View.Legend draws exactly the picture the legend hides.
//
// legend.json: a green square about pixel (200, 150) and a blue one about
// (600, 150), named with lower-case letters and punctuation; the blue
// one's name is too long for the box and is cut.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e_fixture.h"
#include "legend_readback.h"
#include "status_assert.h"

namespace {

using e2e::Image;
using e2e::kStepTimeout;
using e2e::Rgb;

constexpr Rgb kRed{255, 0, 0};
constexpr Rgb kGreen{0, 255, 0};
constexpr Rgb kBlue{0, 0, 255};
constexpr Rgb kDimBlue{0, 0, 89};

const std::string kGreenName = "mean: (a+b)/2, 5%";
const std::string kBlueName = "price's_long.series-name#2";

graph::LegendLayout Layout(const Image& image) { return e2e::LegendLayoutFor(image, {kGreenName, kBlueName}); }

std::vector<std::string> TextMismatches(const Image& image, const std::vector<std::u32string>& rows) {
  return e2e::LegendTextMismatches(image, {kGreenName, kBlueName}, rows);
}

Rgb SwatchColour(const Image& image, int row) {
  const graph::PixelRect& swatch = Layout(image).rows[size_t(row)].swatch;
  return image.At(swatch.left + swatch.width / 2, swatch.top + swatch.height / 2);
}

bool LegendShown(const Image& image) { return e2e::Near(SwatchColour(image, 0), kGreen); }

TEST(Legend, NamesEveryPlotAndARowClickShowsOrHidesItWithoutAPick) {
  e2e::ViewerRun run;
  ASSERT_TRUE(Ok(run.Start("legend.json")));
  e2e::XSession& session = run.session();
  auto waitFor = [&](int x, int y, Rgb colour) {
    return session.WaitForPixel(x, y, [colour](Rgb p) { return e2e::Near(p, colour); }, kStepTimeout);
  };
  ASSERT_TRUE(Ok(waitFor(200, 150, kGreen)));
  ASSERT_TRUE(Ok(waitFor(600, 150, kBlue)));
  auto shown = run.WaitForImage(LegendShown, "the legend", kStepTimeout);
  ASSERT_TRUE(Ok(shown));

  // The names in the font's lower case and punctuation, the long one cut
  // with an ellipsis; the swatches in the plots' colours.
  const std::vector<std::u32string> text = {U"mean: (a+b)/2, 5%", U"price's_long.series\u2026"};
  EXPECT_EQ(TextMismatches(*shown, text), std::vector<std::string>{});
  EXPECT_TRUE(e2e::Near(SwatchColour(*shown, 1), kBlue));
  const graph::LegendLayout layout = Layout(*shown);
  EXPECT_TRUE(e2e::Near(shown->At(layout.box.left + 3, layout.box.top + 3), e2e::kBlack));

  // A click on the blue plot's row hides it, and its row dims; a second
  // click shows it again. Neither prints anything.
  const graph::PixelRect& blueRow = layout.rows[1].area;
  const int rowx = blueRow.left + blueRow.width / 2, rowy = blueRow.top + blueRow.height / 2;
  ASSERT_TRUE(Ok(session.Click(e2e::kLeftButton, rowx, rowy, kStepTimeout)));
  ASSERT_TRUE(Ok(waitFor(600, 150, e2e::kBlack)));
  auto dimmed = run.WaitForImage([](const Image& i) { return e2e::Near(SwatchColour(i, 1), kDimBlue); },
                                 "the blue row dimmed", kStepTimeout);
  ASSERT_TRUE(Ok(dimmed));
  EXPECT_TRUE(e2e::Near(dimmed->At(200, 150), kGreen));
  ASSERT_TRUE(Ok(session.Click(e2e::kLeftButton, rowx, rowy, kStepTimeout)));
  ASSERT_TRUE(Ok(waitFor(600, 150, kBlue)));

  // A pick still isolates, and the legend shows the other plot dimmed.
  ASSERT_TRUE(Ok(session.Click(e2e::kLeftButton, 200, 150, kStepTimeout)));
  ASSERT_TRUE(Ok(session.viewer().WaitForLine(kGreenName + " 0", kStepTimeout)));
  ASSERT_TRUE(Ok(waitFor(600, 150, e2e::kBlack)));
  EXPECT_TRUE(Ok(run.WaitForImage([](const Image& i) { return e2e::Near(SwatchColour(i, 1), kDimBlue); },
                                  "the isolated plot's other row dimmed", kStepTimeout)));

  // L hides the legend; a click where its row was picks nothing and
  // changes nothing; L shows it again.
  ASSERT_TRUE(Ok(session.TapKey(XK_l)));
  ASSERT_TRUE(Ok(run.WaitForImage([](const Image& i) { return !LegendShown(i); }, "no legend", kStepTimeout)));
  ASSERT_TRUE(Ok(session.Click(e2e::kLeftButton, rowx, rowy, kStepTimeout)));
  ASSERT_TRUE(Ok(session.WaitFrames(2, kStepTimeout)));
  EXPECT_TRUE(Ok(waitFor(600, 150, e2e::kBlack)));
  ASSERT_TRUE(Ok(session.TapKey(XK_l)));
  EXPECT_TRUE(Ok(run.WaitForImage(LegendShown, "the legend again", kStepTimeout)));

  auto output = run.Quit();
  ASSERT_TRUE(Ok(output));
  EXPECT_EQ(*output, kGreenName + " 0\nExit OK\n");
}

// The same chart without View.Legend: exactly the picture of legend.json
// after L, and a click where the legend would be picks as ever (nothing).
TEST(Legend, WithoutViewLegendAndLThePictureIsAsBefore) {
  e2e::ViewerRun on;
  ASSERT_TRUE(Ok(on.Start("legend.json")));
  ASSERT_TRUE(Ok(on.WaitForImage(LegendShown, "the legend", kStepTimeout)));
  ASSERT_TRUE(Ok(on.session().TapKey(XK_l)));
  auto hidden = on.WaitForImage([](const Image& i) { return !LegendShown(i); }, "no legend", kStepTimeout);
  ASSERT_TRUE(Ok(hidden));
  auto onOutput = on.Quit();
  ASSERT_TRUE(Ok(onOutput));
  EXPECT_EQ(*onOutput, "Exit OK\n");

  e2e::ViewerRun off;
  ASSERT_TRUE(Ok(off.Start("legend_off.json")));
  ASSERT_TRUE(Ok(off.session().WaitForPixel(
      600, 150, [](Rgb p) { return e2e::Near(p, kBlue); }, kStepTimeout)));
  auto plain = off.session().Capture();
  ASSERT_TRUE(Ok(plain));
  EXPECT_TRUE(plain->pixels == hidden->pixels);
  const graph::PixelRect& row = Layout(*plain).rows[1].area;
  ASSERT_TRUE(Ok(off.session().Click(e2e::kLeftButton, row.left + row.width / 2, row.top + 12, kStepTimeout)));
  ASSERT_TRUE(Ok(off.session().WaitFrames(2, kStepTimeout)));
  EXPECT_TRUE(e2e::Near(off.session().Capture()->At(600, 150), kBlue));
  auto offOutput = off.Quit();
  ASSERT_TRUE(Ok(offOutput));
  EXPECT_EQ(*offOutput, "Exit OK\n");
}

}  // namespace
