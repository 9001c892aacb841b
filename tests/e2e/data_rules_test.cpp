// Data files of each layout the viewer reads by itself, opened end to end:
// the plots --print-config shows for them and their names, the legend read
// back glyph by glyph, the marks fitted to the window, and a gap in a line
// where a value is missing.
//
// Every file has five data lines, so that on a fitted view (a margin of
// 5 %) the lines' points stand at x 40, 220, 400, 580 and 760; a value
// missing on the middle line leaves no line at x 400.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "e2e_fixture.h"
#include "graph/data/palette.h"
#include "legend_readback.h"
#include "status_assert.h"
#include "x_session.h"

namespace {

using e2e::Image;
using e2e::Rgb;

Rgb ToRgb(graph::PaletteColor c) {
  return {uint8_t(std::lround(c.r * 255)), uint8_t(std::lround(c.g * 255)), uint8_t(std::lround(c.b * 255))};
}
Rgb Palette(size_t k) { return ToRgb(graph::PlotColor(k)); }
Rgb Rising() { return ToRgb(graph::CandleColor()); }
Rgb Falling() {
  const graph::PaletteColor c = graph::CandleColor();
  return ToRgb({c.g, c.r, c.b});
}

struct PlotCase {
  std::string name;
  std::string style;          // "Line" or "Candle"
  bool hidden = false;        // starts hidden: drawn neither in the window nor lit in the legend
  std::vector<Rgb> colours;   // what its marks are drawn in
  bool gap = false;           // a value missing on the middle line
};

struct FileCase {
  const char* file;
  const char* text;
  std::vector<PlotCase> plots;
  std::vector<std::u32string> legend;  // the legend's rows, as drawn
};

const std::vector<FileCase> kCases = {
    {"comma.csv", "t,up,down\n0,0,9\n1,4,5\n2,6,8\n3,7,3\n4,9,4\n",
     {{"up", "Line", false, {Palette(0)}}, {"down", "Line", false, {Palette(1)}}},
     {U"up", U"down"}},
    {"tab.tsv", "x\ty\n0\t1\n1\t3\n2\t2\n3\t4\n4\t5\n", {{"y", "Line", false, {Palette(0)}}}, {U"y"}},
    {"semicolon.csv", "# from the bench\n# two comment lines\nt;v;w\n0;1;2\n1;3;0\n# and one inside\n2;2;1\n3;5;4\n4;6;3\n",
     {{"v", "Line", false, {Palette(0)}}, {"w", "Line", false, {Palette(1)}}},
     {U"v", U"w"}},
    {"blanks.dat", "0  10   1\n1  11   0\n2  12   1\n3  13   0\n4  15   1\n",
     {{"col1", "Line", false, {Palette(0)}}, {"col2", "Line", false, {Palette(1)}}},
     {U"col1", U"col2"}},
    {"quoted.csv", "\"time\",\"price, usd\"\n\"0\",\"1.5\"\n\"1\",\"2.5\"\n\"2\",\"0.5\"\n\"3\",\"3\"\n\"4\",\"4\"\n",
     {{"price, usd", "Line", false, {Palette(0)}}},
     {U"price, usd"}},
    // Each plot in a band of its own, so that no line covers another's;
    // each has its middle value missing in another spelling.
    {"missing.csv",
     "t,a,b,c,d,e\n0,0,2,4,6,8\n1,1,3,5,7,9\n2,,NA,NaN,null,-\n3,1,3,5,7,9\n4,0.5,2.5,4.5,6.5,9\n",
     {{"a", "Line", false, {Palette(0)}, true},
      {"b", "Line", false, {Palette(1)}, true},
      {"c", "Line", false, {Palette(2)}, true},
      {"d", "Line", false, {Palette(3)}, true},
      {"e", "Line", false, {Palette(4)}, true}},
     {U"a", U"b", U"c", U"d", U"e"}},
    {"names.csv", "t,v,v,,w\n0,0,1,2,3\n1,3,2,1,0\n2,1,1,1,1\n3,2,3,0,1\n4,3,2,2,3\n",
     {{"v", "Line", false, {Palette(0)}},
      {"col2", "Line", false, {Palette(1)}},
      {"col3", "Line", false, {Palette(2)}},
      {"w", "Line", false, {Palette(3)}}},
     {U"v", U"col2", U"col3", U"w"}},
    // Rising on the first three days, falling on the last two; the other
    // column starts hidden.
    {"ohlc.csv",
     "day,Stock.Open,stock.HIGH,Stock.low,STOCK.Close,volume\n"
     "0,2,4,1,3,10\n1,3,5,2,4,20\n2,4,7,3,6,15\n3,6,8,4,5,30\n4,5,6,0,2,25\n",
     {{"Stock", "Candle", false, {Rising(), Falling()}}, {"volume", "Line", true, {Palette(0)}}},
     {U"Stock", U"volume"}},
    // The first column decreases and the other goes up and down: neither is
    // X, which is the line number.
    {"decreasing.csv", "down,v\n9,0\n7,3\n5,1\n3,4\n1,2\n",
     {{"down", "Line", false, {Palette(0)}}, {"v", "Line", false, {Palette(1)}}},
     {U"down", U"v"}},
    {"single.csv", "v\n3\n1\n4\n1\n5\n", {{"v", "Line", false, {Palette(0)}}}, {U"v"}},
};

// Named by its file in test names and failure messages.
void PrintTo(const FileCase& c, std::ostream* out) { *out << c.file; }

class DataRules : public testing::TestWithParam<FileCase> {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/tarnel-data-rules-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string dir_;
};

// Pixels near colour in column x of image.
int InColumn(const Image& image, int x, Rgb colour) {
  int count = 0;
  for (int y = 0; y < image.height; ++y) count += e2e::Near(image.At(x, y), colour);
  return count;
}

// The box of every pixel near one of colours, outside the rectangle.
std::optional<e2e::Box> MarksOutside(const Image& image, const std::vector<Rgb>& colours,
                                     const graph::PixelRect& outside) {
  std::optional<e2e::Box> box;
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) {
      if (outside.Contains(x + 0.5, y + 0.5)) continue;
      bool any = false;
      for (Rgb c : colours) any = any || e2e::Near(image.At(x, y), c);
      if (!any) continue;
      if (!box) box = e2e::Box{x, y, x, y};
      box->left = std::min(box->left, x), box->right = std::max(box->right, x);
      box->top = std::min(box->top, y), box->bottom = std::max(box->bottom, y);
    }
  return box;
}

TEST_P(DataRules, PlotsLegendFitAndGaps) {
  const FileCase& c = GetParam();
  std::ofstream(dir_ + "/" + c.file) << c.text;

  // The configuration: one plot per case row, named and styled so.
  nlohmann::json config;
  {
    e2e::XSession session;
    ASSERT_TRUE(Ok(e2e::ConnectWhenServerAccepts(session)));
    ASSERT_TRUE(Ok(session.Launch({.program = TARNEL_BINARY, .args = {"--print-config", c.file}, .workdir = dir_})));
    auto status = session.viewer().WaitExit(e2e::kStepTimeout);
    ASSERT_TRUE(Ok(status));
    ASSERT_EQ(*status, 0) << session.viewer().Output();
    config = nlohmann::json::parse(session.viewer().Output(), nullptr, false);
    ASSERT_FALSE(config.is_discarded()) << session.viewer().Output();
  }
  ASSERT_TRUE(config["Plots"].is_array()) << config.dump();
  ASSERT_EQ(config["Plots"].size(), c.plots.size()) << config["Plots"].dump();
  std::vector<std::string> names;
  std::vector<Rgb> shown;
  for (size_t k = 0; k < c.plots.size(); ++k) {
    const nlohmann::json& plot = config["Plots"][k];
    const PlotCase& want = c.plots[k];
    EXPECT_EQ(plot.value("Name", ""), want.name) << plot.dump();
    EXPECT_EQ(plot.value("Style", ""), want.style) << plot.dump();
    EXPECT_EQ(plot.value("Hidden", false), want.hidden) << plot.dump();
    names.push_back(want.name);
    if (!want.hidden) shown.insert(shown.end(), want.colours.begin(), want.colours.end());
  }

  e2e::ViewerRun run;
  ASSERT_TRUE(Ok(run.Start(c.file, {.workdir = dir_})));
  // The legend, once drawn: its rows read back as the plots' names.
  auto image = run.WaitForImage(
      [&](const Image& i) { return e2e::LegendTextMismatches(i, names, c.legend).empty(); }, "the legend's names",
      e2e::kStartTimeout);
  ASSERT_TRUE(Ok(image)) << testing::PrintToString(
      e2e::LegendTextMismatches(*run.session().Capture(), names, c.legend));
  const graph::LegendLayout layout = e2e::LegendLayoutFor(*image, names);
  ASSERT_EQ(layout.rows.size(), c.plots.size());

  // Fitted: the shown plots' marks reach all four edges of the view.
  std::optional<e2e::Box> marks = MarksOutside(*image, shown, layout.box);
  ASSERT_TRUE(marks.has_value());
  EXPECT_NEAR(marks->left, 40, 6) << e2e::Describe(*marks);
  EXPECT_NEAR(marks->right, 760, 6) << e2e::Describe(*marks);
  EXPECT_NEAR(marks->top, 30, 6) << e2e::Describe(*marks);
  EXPECT_NEAR(marks->bottom, 570, 6) << e2e::Describe(*marks);

  // Each line with a value missing on the middle line: drawn on either
  // side, nothing where it would cross x 400.
  for (const PlotCase& plot : c.plots) {
    if (!plot.gap) continue;
    SCOPED_TRACE(plot.name);
    EXPECT_GT(InColumn(*image, 130, plot.colours[0]), 0);
    EXPECT_EQ(InColumn(*image, 400, plot.colours[0]), 0);
    EXPECT_GT(InColumn(*image, 670, plot.colours[0]), 0);
  }

  auto output = run.Quit();
  ASSERT_TRUE(Ok(output));
  EXPECT_EQ(*output, "Exit OK\n");
}

INSTANTIATE_TEST_SUITE_P(Files, DataRules, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<FileCase>& info) {
                           std::string name = info.param.file;
                           return name.substr(0, name.find('.'));
                         });

}  // namespace
