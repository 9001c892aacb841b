// The value readout: the shortest decimals it shows, the name in capitals,
// its text lines, where its cross and glyphs land in the window, and when a
// pick marks a point.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <map>
#include <optional>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "graph/draw/readout.h"
#include "graph/draw/seglines.h"
#include "graph/draw/text_glyphs.h"

namespace {

using graph::ShortestDecimal;

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST(ShortestDecimal, WritesTheFontsAlphabet) {
  const std::vector<std::pair<float, std::string>> cases = {
      {150.25f, "150.25"},
      {0.1f, "0.1"},
      {-0.001f, "-0.001"},
      {100.0f, "100"},
      {16777216.0f, "16777216"},
      {1e20f, "1E20"},
      {1e10f, "1E10"},
      {1.5e-7f, "1.5E-7"},
      {-2.5e-10f, "-2.5E-10"},
      {3.4028235e38f, "3.4028235E38"},
      {1e-45f, "1E-45"},
      {-0.0f, "-0"},
      {kInf, "INF"},
      {-kInf, "-INF"},
      {kNaN, "NAN"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(ShortestDecimal(value), text) << value;
}

// Every text reads back as the same single-precision value and is no
// longer than the shortest form the standard library writes.
TEST(ShortestDecimal, ReadsBackBitForBitAndStaysShortest) {
  std::vector<float> values = {0.3f, 1.0f / 3, 2.0f / 3, 123456.79f, 0.1f + 0.2f, 1e-40f, 1.1754944e-38f,
                               std::nextafter(1.0f, 2.0f), std::nextafter(150.25f, 0.0f)};
  std::mt19937 random(17);
  for (int i = 0; i < 20000; ++i) {
    const float value = std::bit_cast<float>(uint32_t(random()));
    if (std::isfinite(value)) values.push_back(value);
  }
  for (float value : values) {
    const std::string text = ShortestDecimal(value);
    std::string readable = text;
    std::replace(readable.begin(), readable.end(), 'E', 'e');
    const float back = std::strtof(readable.c_str(), nullptr);
    ASSERT_EQ(std::bit_cast<uint32_t>(back), std::bit_cast<uint32_t>(value)) << text;
    char plain[64];
    const auto [end, ec] = std::to_chars(plain, plain + sizeof plain, value);
    ASSERT_LE(text.size(), size_t(end - plain)) << text;
    ASSERT_EQ(text.find_first_not_of("0123456789.-E"), std::string::npos) << text;
  }
}

TEST(Capitals, OneCharacterPerLetterInCapitals) {
  EXPECT_EQ(graph::Capitals("prices"), "PRICES");
  EXPECT_EQ(graph::Capitals("Ab-9 z_q"), "AB-9 Z_Q");
  // A two-byte and two three-byte characters: one place each.
  EXPECT_EQ(graph::Capitals("caf\xc3\xa9"), "CAF?");
  EXPECT_EQ(graph::Capitals("\xe6\x97\xa5\xe6\x9c\xac"), "??");
  EXPECT_EQ(graph::Capitals("a\nb"), "A\nB");
}

TEST(ReadoutLines, NameAndIndexThenTheValues) {
  EXPECT_EQ(graph::ReadoutLines("day price", 17, {3, 150.25f}),
            (std::vector<std::string>{"DAY PRICE 17", "X 3", "Y 150.25"}));
  EXPECT_EQ(graph::ReadoutLines("c", 0, {-4, 151.5f, 149.75f, 148, 1e20f}),
            (std::vector<std::string>{"C 0", "X -4", "Y 151.5", "CY 149.75", "MINY 148", "MAXY 1E20"}));
}

// A time series' value: its date and its time on a line each, the time
// indented; a value that gives no time is a number; the colon is the text
// font's, every other character char2lines's.
TEST(ReadoutLines, TimesOnTwoLinesWithTheirColons) {
  const int64_t origin = int64_t(14682) * 86400 * 1000000000;  // 2010-03-14
  EXPECT_EQ(graph::ReadoutLines("t", 3, {21605.25f, 1.5f}, {origin, std::nullopt}),
            (std::vector<std::string>{"T 3", "X 2010-03-14", "  06:00:05.250", "Y 1.5"}));
  EXPECT_EQ(graph::ReadoutLines("c", 0, {1, kNaN, 2, 3, 0.001f}, {std::nullopt, origin, std::nullopt, std::nullopt, origin}),
            (std::vector<std::string>{"C 0", "X 1", "Y NAN", "CY 2", "MINY 3", "MAXY 2010-03-14", "  00:00:00.001"}));
  EXPECT_EQ(graph::ReadoutGlyph(':'), graph::TextGlyphLines(U':'));
  for (unsigned char c : std::string("09AZ-._ ?")) EXPECT_EQ(graph::ReadoutGlyph(c), graph::char2lines(c)) << c;
}

// Segments of the vertex list back in window pixels: x right and y down
// from the top left, at pixel centres as the readout places them.
struct Segment {
  double x0, y0, x1, y1;
};

std::vector<Segment> PixelSegments(const std::vector<float>& out, size_t from, int dimx, int dimy) {
  std::vector<Segment> segments;
  for (size_t k = from; k + 6 <= out.size(); k += 6) {
    auto px = [&](float x) { return (double(x) + 1) / 2 * dimx - 0.5; };
    auto py = [&](float y) { return (1 - double(y)) / 2 * dimy - 0.5; };
    segments.push_back({px(out[k]), py(out[k + 1]), px(out[k + 3]), py(out[k + 4])});
  }
  return segments;
}

// Reads the glyphs back: each segment is put into the cell that holds its
// middle, in cell units (x right, y up from the baseline), and each cell's
// segments are matched against the font's glyphs. Returns the lines read,
// blank cells as blanks.
std::vector<std::string> ReadGlyphs(const std::vector<Segment>& segments, int dimx) {
  const double left = dimx - graph::kReadoutMargin - (graph::kReadoutColumns - 1) * graph::kReadoutPitch -
                      graph::kReadoutUnit;
  const double firstBaseline = graph::kReadoutMargin + 2 * graph::kReadoutUnit;
  using Cell = std::pair<int, int>;  // row, column
  std::map<Cell, std::vector<std::vector<long>>> cells;
  for (const Segment& s : segments) {
    const double mx = (s.x0 + s.x1) / 2, my = (s.y0 + s.y1) / 2;
    // Cells are cut in the middle of the gaps between them, as a glyph's
    // own edges lie on its cell's edges.
    const double columnGap = graph::kReadoutPitch - graph::kReadoutUnit;
    const double rowGap = graph::kReadoutLineHeight - 2 * graph::kReadoutUnit;
    const int column = int(std::floor((mx - left + columnGap / 2) / graph::kReadoutPitch));
    const int row = int(std::floor((my - graph::kReadoutMargin + rowGap / 2) / graph::kReadoutLineHeight));
    const double cellLeft = left + column * graph::kReadoutPitch;
    const double baseline = firstBaseline + row * graph::kReadoutLineHeight;
    auto unit = [](double v) { return std::lround(v * 1000); };
    cells[{row, column}].push_back({unit((s.x0 - cellLeft) / graph::kReadoutUnit),
                                    unit((baseline - s.y0) / graph::kReadoutUnit),
                                    unit((s.x1 - cellLeft) / graph::kReadoutUnit),
                                    unit((baseline - s.y1) / graph::kReadoutUnit)});
  }
  std::map<std::vector<std::vector<long>>, char> glyphs;
  auto piecesOf = [](const std::vector<float>& lines) {
    std::vector<std::vector<long>> pieces;
    for (size_t k = 0; k + 6 <= lines.size(); k += 6)
      pieces.push_back({std::lround(lines[k] * 1000.0), std::lround(lines[k + 1] * 1000.0),
                        std::lround(lines[k + 3] * 1000.0), std::lround(lines[k + 4] * 1000.0)});
    std::sort(pieces.begin(), pieces.end());
    return pieces;
  };
  // Characters of the same glyph read as the first ("0" for "O"); the
  // font's low bar reads as "_".
  glyphs[piecesOf(graph::segs2lines(graph::kFallbackMask))] = '_';
  for (int c = 33; c < 127; ++c) glyphs.emplace(piecesOf(graph::char2lines(c)), char(c));
  std::vector<std::string> text;
  for (auto& [cell, pieces] : cells) {
    auto [row, column] = cell;
    if (row < 0 || column < 0 || column >= graph::kReadoutColumns) {
      ADD_FAILURE() << "a segment outside the text cells, row " << row << " column " << column;
      continue;
    }
    std::sort(pieces.begin(), pieces.end());
    auto found = glyphs.find(pieces);
    if (text.size() <= size_t(row)) text.resize(row + 1);
    if (text[row].size() <= size_t(column)) text[row].resize(column + 1, ' ');
    text[row][column] = found == glyphs.end() ? '#' : found->second;
  }
  return text;
}

TEST(ReadoutVertices, CrossOnThePointThenTheTextInTheTopRightCorner) {
  graph::ChartView view = graph::NewChartView();
  view.scalex = 0.25f;
  view.scaley = 0.5f;
  view.translatey = 0.5f;
  // Chart (2, -1) lands at clip (0.5, -0.25): window pixel (600, 375).
  const graph::ReadoutMark mark{{2, -1, 0}, {"A NAME LONGER THAN TWENTY", "X 2", "Y -1.5E-7"}};
  std::vector<float> out;
  graph::ReadoutVertices(mark, view.GraphXfrm(), 800, 600, out);
  ASSERT_GE(out.size(), 12u);
  const std::vector<float> cross(out.begin(), out.begin() + 12);
  const float ax = 20.0f / 800, ay = 20.0f / 600;
  EXPECT_EQ(cross, (std::vector<float>{0.5f - ax, -0.25f, 0, 0.5f + ax, -0.25f, 0, 0.5f, -0.25f - ay, 0, 0.5f,
                                       -0.25f + ay, 0}));

  const std::vector<Segment> text = PixelSegments(out, 12, 800, 600);
  EXPECT_EQ(ReadGlyphs(text, 800), (std::vector<std::string>{"A NAME L0NGER THAN T", "X 2", "Y -1_5E-7"}));
  // The text's right edge keeps the margin; its top line starts below it.
  double right = 0, top = 600;
  for (const Segment& s : text) {
    right = std::max({right, s.x0, s.x1});
    top = std::min({top, s.y0, s.y1});
  }
  EXPECT_NEAR(right, 800 - graph::kReadoutMargin, 1e-3);
  EXPECT_NEAR(top, graph::kReadoutMargin, 1e-3);
}

TEST(ReadoutVertices, NoCrossWhereTheViewPutsThePointNowhere) {
  graph::ChartView view = graph::NewChartView();
  view.scalex = kNaN;
  const graph::ReadoutMark mark{{2, -1, 0}, {"1"}};
  std::vector<float> out;
  graph::ReadoutVertices(mark, view.GraphXfrm(), 800, 600, out);
  // Only the glyph "1": its two segments.
  EXPECT_EQ(out.size(), graph::char2lines('1').size());
}

graph::Chart CandleChart() {
  graph::Chart chart;
  chart.Data.emplace("day", std::make_unique<graph::DataSeriesArr>(std::vector<float>{0, 1, 2}));
  chart.Data.emplace("open", std::make_unique<graph::DataSeriesArr>(std::vector<float>{150.5f, 151, 152.25f}));
  chart.Data.emplace("close", std::make_unique<graph::DataSeriesArr>(std::vector<float>{151, 149.75f, 153}));
  chart.Data.emplace("high", std::make_unique<graph::DataSeriesArr>(std::vector<float>{152, 151.5f, 154}));
  chart.Data.emplace("depth", std::make_unique<graph::DataSeriesConst>(0.25f));
  chart.Data.emplace("Zero", std::make_unique<graph::DataSeriesConst>(0.0f));
  graph::Plot plot;
  plot.Name = "prices";
  plot.Style = "Candle";
  plot.Values = {"day", "open", "depth", "Zero", "Zero", "Zero", "Zero", "Zero", "close", "no low", "high"};
  plot.NumData = 3;
  chart.Plots.push_back(plot);
  return chart;
}

TEST(MarkPick, OnlyWithTheReadoutOnAndAPlotPicked) {
  const graph::Chart chart = CandleChart();
  graph::Readout readout;
  graph::MarkPick(readout, chart, {0, 1});
  EXPECT_FALSE(readout.mark);

  graph::ToggleReadout(readout);
  ASSERT_TRUE(readout.on);
  graph::MarkPick(readout, chart, {0, 1});
  ASSERT_TRUE(readout.mark);
  EXPECT_EQ(readout.mark->lines,
            (std::vector<std::string>{"PRICES 1", "X 1", "Y 151", "CY 149.75", "MINY 0", "MAXY 151.5"}));
  EXPECT_EQ(readout.mark->position.x, 1.0f);
  EXPECT_EQ(readout.mark->position.y, 151.0f);
  EXPECT_EQ(readout.mark->position.z, 0.25f);

  // A click on the background keeps the mark; turning off forgets it.
  graph::MarkPick(readout, chart, {-1, -1});
  EXPECT_TRUE(readout.mark);
  graph::ToggleReadout(readout);
  EXPECT_FALSE(readout.on);
  EXPECT_FALSE(readout.mark);
  graph::ToggleReadout(readout);
  EXPECT_FALSE(readout.mark);
}

}  // namespace
