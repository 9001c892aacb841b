// The legend's layout in window pixels: where the box stands (bottom
// right, clear of the axis labels), rows and their hit test, names cut to
// the box, rows left out of a low window, and the swatch colour.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "graph/view/legend_layout.h"

namespace graph {
namespace {

std::vector<LegendItem> Items(const std::vector<std::string>& names) {
  std::vector<LegendItem> items;
  for (const std::string& name : names) items.push_back({name, {1, 1, 1}, false});
  return items;
}

TEST(LegendLayoutTest, CutNameKeepsShortNamesAndEndsLongOnesWithAnEllipsis) {
  struct Case {
    std::string name;
    int columns;
    std::u32string text;
  };
  const Case cases[] = {
      {"", 5, U""},
      {"abcde", 5, U"abcde"},
      {"abcdef", 5, U"abcd\u2026"},
      {"abcdef", 1, U"\u2026"},
      {"abc", 0, U""},
      // Characters, not bytes: five two-byte letters fit five columns.
      {"\u00e9\u00e9\u00e9\u00e9\u00e9", 5, U"\u00e9\u00e9\u00e9\u00e9\u00e9"},
      {"\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9", 5, U"\u00e9\u00e9\u00e9\u00e9\u2026"},
      // A stray byte and a cut sequence are one character each.
      {"a\xff" "b\xc3", 5, U"a\ufffdb\ufffd"},
      {"tab\there", 20, U"tab\there"},
  };
  for (const Case& c : cases) EXPECT_EQ(CutName(c.name, c.columns), c.text) << c.name << " " << c.columns;
}

// In an 800 x 600 window the x labels reach 24 pixels up from the bottom:
// the box ends 10 above them and 10 from the right edge.
TEST(LegendLayoutTest, BoxStandsBottomRightAboveTheXLabelsAsWideAsTheLongestName) {
  const LegendLayout layout = LayOutLegend(Items({"sine", "cosine wave"}), 800, 600);
  const int width = 2 * kLegendPadding + kLegendSwatch + kLegendGap + 10 * kLegendPitch + kLegendUnit;
  const int height = 2 * kLegendPadding + 2 * kLegendRowHeight;
  EXPECT_EQ(layout.box, (PixelRect{790 - width, 566 - height, width, height}));
  ASSERT_EQ(layout.rows.size(), 2u);
  for (int i = 0; i < 2; ++i) {
    const LegendRow& row = layout.rows[size_t(i)];
    EXPECT_EQ(row.item, i);
    EXPECT_EQ(row.area, (PixelRect{layout.box.left, layout.box.top + kLegendPadding + i * kLegendRowHeight,
                                   width, kLegendRowHeight}));
    // The swatch and the glyphs stand inside their row, the glyphs right of
    // the swatch.
    EXPECT_EQ(row.swatch.left, layout.box.left + kLegendPadding);
    EXPECT_GE(row.swatch.top, row.area.top);
    EXPECT_LE(row.swatch.top + row.swatch.height, row.area.top + row.area.height);
    EXPECT_EQ(row.textleft, row.swatch.left + kLegendSwatch + kLegendGap);
    EXPECT_GE(row.baseline - 2 * kLegendUnit, row.area.top);
    EXPECT_LT(row.baseline, row.area.top + row.area.height);
  }
  EXPECT_EQ(layout.rows[0].text, U"sine");
  EXPECT_EQ(layout.rows[1].text, U"cosine wave");
}

TEST(LegendLayoutTest, BoxKeepsClearOfTheLabelsAndInsideTheWindowAtAnySize) {
  struct Size {
    int dimx, dimy;
  };
  const std::vector<LegendItem> items = Items({"a name longer than twenty characters", "b", "c", "d"});
  for (const Size size : {Size{800, 600}, Size{1920, 1080}, Size{300, 200}, Size{200, 900}, Size{801, 601}}) {
    const LegendLayout layout = LayOutLegend(items, size.dimx, size.dimy);
    const PixelRect& box = layout.box;
    ASSERT_GT(box.width, 0) << size.dimx << "x" << size.dimy;
    EXPECT_EQ(box.left + box.width, size.dimx - kLegendMargin) << size.dimx;
    EXPECT_GE(box.left, kLegendMargin) << size.dimx;
    EXPECT_GE(box.top, kLegendMargin) << size.dimy;
    // The x labels' glyphs reach 0.04 of the height up from the bottom.
    EXPECT_LE(box.top + box.height, size.dimy - 0.04 * size.dimy - kLegendMargin) << size.dimy;
    for (const LegendRow& row : layout.rows) {
      EXPECT_LE(row.text.size(), size_t(kLegendColumns));
      const int textright = row.textleft + (int(row.text.size()) - 1) * kLegendPitch + kLegendUnit;
      EXPECT_LE(textright, box.left + box.width - kLegendPadding) << size.dimx;
    }
  }
}

TEST(LegendLayoutTest, NarrowWindowCutsNamesToWhatFits) {
  // 200 pixels less the margins leave 180 for the box: 34 for padding,
  // swatch and gap, 146 for twelve glyphs.
  const LegendLayout layout = LayOutLegend(Items({"temperature outside", "rh"}), 200, 600);
  ASSERT_EQ(layout.rows.size(), 2u);
  EXPECT_EQ(layout.rows[0].text, U"temperature\u2026");
  EXPECT_EQ(layout.rows[1].text, U"rh");
  EXPECT_EQ(layout.box.width, 34 + 11 * kLegendPitch + kLegendUnit);
}

TEST(LegendLayoutTest, LowWindowShowsTheRowsThatFitAndCountsTheRest) {
  std::vector<std::string> names;
  for (int i = 0; i < 40; ++i) names.push_back("col" + std::to_string(i));
  // 600 high: from 10 below the top to 566, less the padding, 22 rows fit.
  const LegendLayout layout = LayOutLegend(Items(names), 800, 600);
  ASSERT_EQ(layout.rows.size(), 22u);
  EXPECT_EQ(layout.rows[20].item, 20);
  EXPECT_EQ(layout.rows[20].text, U"col20");
  EXPECT_EQ(layout.rows[21].item, -1);
  EXPECT_EQ(layout.rows[21].text, U"+19 more");
  EXPECT_EQ(layout.rows[21].swatch.width, 0);
  EXPECT_EQ(LegendItemAt(layout, layout.rows[21].area.left + 20, layout.rows[21].area.top + 10), -1);
  EXPECT_EQ(layout.box.top, kLegendMargin + (566 - kLegendMargin - 2 * kLegendPadding) % kLegendRowHeight);
}

TEST(LegendLayoutTest, NothingWhenThereIsNoPlotOrNoRoom) {
  EXPECT_EQ(LayOutLegend({}, 800, 600).box.width, 0);
  EXPECT_TRUE(LayOutLegend({}, 800, 600).rows.empty());
  // 58 pixels less the labels, margins and padding leave 23 for a row of
  // 24; 61 wide leave 41 for a box of 42, the swatch and one glyph.
  EXPECT_EQ(LayOutLegend(Items({"a"}), 800, 58).box.width, 0);
  EXPECT_EQ(LayOutLegend(Items({"a"}), 800, 59).rows.size(), 1u);
  EXPECT_EQ(LayOutLegend(Items({"a"}), 61, 600).box.width, 0);
  EXPECT_GT(LayOutLegend(Items({"a"}), 62, 600).box.width, 0);
  // A window too low for more than one row: only the count.
  const LegendLayout one = LayOutLegend(Items({"a", "b"}), 800, 70);
  ASSERT_EQ(one.rows.size(), 1u);
  EXPECT_EQ(one.rows[0].text, U"+2 more");
}

TEST(LegendLayoutTest, ClickHitsTheRowUnderItAndNothingElse) {
  const LegendLayout layout = LayOutLegend(Items({"one", "two", "three"}), 800, 600);
  const PixelRect& box = layout.box;
  const PixelRect& second = layout.rows[1].area;
  struct Case {
    const char* what;
    double x, y;
    int item;
  };
  const Case cases[] = {
      {"middle of the second row", second.left + second.width / 2.0, second.top + 12.5, 1},
      {"its first pixel", double(second.left), double(second.top), 1},
      {"the last pixel of the first row", box.left + box.width - 0.5, second.top - 0.5, 0},
      {"on the swatch of the third row", layout.rows[2].swatch.left + 1.0, layout.rows[2].swatch.top + 1.0, 2},
      {"the padding above the first row", box.left + 20.0, box.top + 1.0, -1},
      {"the padding below the last row", box.left + 20.0, box.top + box.height - 1.0, -1},
      {"just right of the box", double(box.left + box.width), second.top + 5.0, -1},
      {"just left of the box", box.left - 0.5, second.top + 5.0, -1},
      {"the window's middle", 400, 300, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(LegendItemAt(layout, c.x, c.y), c.item) << c.what;
}

TEST(LegendLayoutTest, SwatchColourIsEachChannelsMiddleShiftedAndHeldToRange) {
  const float kMax = std::numeric_limits<float>::max();
  struct Case {
    const char* what;
    FiniteRange channel;
    float shift;
    float expected;
  };
  const Case cases[] = {
      {"a constant", {0.2f, 0.2f}, 0, 0.2f},
      {"a varying channel", {0, 1}, 0, 0.5f},
      {"no finite value", {}, 0, 0},
      {"shifted as the shaders shift", {0.4f, 0.4f}, 0.5f, 0.6f},
      {"above 1", {2, 4}, 0, 1},
      {"below 0", {-3, -1}, 0, 0},
      {"the widest range, without overflow", {-kMax, kMax}, 0, 0},
      {"the largest value", {kMax, kMax}, 0.5f, 1},
  };
  for (const Case& c : cases) {
    const std::array<float, 3> color = LegendColor({c.channel, FiniteRange{}, FiniteRange{1, 1}}, {c.shift, 0, 0});
    EXPECT_FLOAT_EQ(color[0], c.expected) << c.what;
    EXPECT_EQ(color[1], 0) << c.what;
    EXPECT_EQ(color[2], 1) << c.what;
  }
}

}  // namespace
}  // namespace graph
