// The axes overlay: powers of ten and grid steps, the number labels as a
// user reads them, the line list of both axes for typical ranges, the
// visible range of a view, labelled axes for views of extreme ranges, and
// the length guard.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "graph/draw/axes.h"
#include "graph/draw/seglines.h"
#include "graph/view/fit.h"
#include "graph/view/view.h"

namespace graph {
namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// ---- Reading labels back ---------------------------------------------------

// One glyph found in a label: its character ('_' for the fallback bar, '.'
// for the point) and the left edge of its cell in label units.
struct Glyph {
  char c;
  float left;
};

struct Candidate {
  char c;
  std::vector<float> lines;  // in label units, cell at x = 0
};

// Every piece a label can hold, scaled as labels scale glyphs. Longest
// first, so an "8" is not read as a "0" followed by a "-".
std::vector<Candidate> Candidates() {
  std::vector<Candidate> all;
  for (char c : std::string("0123456789-"))
    all.push_back({c, xlatscale({0, 0, 0}, {0.8f, 0.8f, 0.8f}, char2lines(c))});
  all.push_back({'_', xlatscale({0, 0, 0}, {0.8f, 0.8f, 0.8f}, segs2lines(kFallbackMask))});
  all.push_back({'.', {0, 0, 0, 0.2f, 0, 0}});
  std::stable_sort(all.begin(), all.end(), [](const Candidate& a, const Candidate& b) {
    return a.lines.size() > b.lines.size();
  });
  return all;
}

// Splits a label list into glyphs in list order, each one a candidate's
// list shifted along x. Adds a failure for anything else.
std::vector<Glyph> Glyphs(const std::vector<float>& label, float tolerance = 1e-4f) {
  static const std::vector<Candidate> candidates = Candidates();
  std::vector<Glyph> glyphs;
  std::size_t pos = 0;
  while (pos < label.size()) {
    bool found = false;
    for (const Candidate& cand : candidates) {
      if (pos + cand.lines.size() > label.size()) continue;
      const float left = label[pos] - cand.lines[0];
      bool match = true;
      for (std::size_t k = 0; k < cand.lines.size() && match; ++k)
        match = std::fabs(label[pos + k] - (cand.lines[k] + (k % 3 == 0 ? left : 0))) <= tolerance;
      if (match) {
        glyphs.push_back({cand.c, left});
        pos += cand.lines.size();
        found = true;
        break;
      }
    }
    if (!found) {
      ADD_FAILURE() << "no glyph matches the label at float " << pos;
      break;
    }
  }
  return glyphs;
}

// The text a user reads: the glyphs from left to right.
std::string Text(const std::vector<float>& label, float tolerance = 1e-4f) {
  std::vector<Glyph> glyphs = Glyphs(label, tolerance);
  std::stable_sort(glyphs.begin(), glyphs.end(), [](const Glyph& a, const Glyph& b) { return a.left < b.left; });
  std::string text;
  for (const Glyph& g : glyphs) text += g.c;
  return text;
}

float LeftmostEdge(const std::vector<float>& label) {
  float left = kInf;
  for (const Glyph& g : Glyphs(label)) left = std::min(left, g.left);
  return left;
}

// ---- Reading the line list back --------------------------------------------

struct Major {
  float at;
  std::string label;
  std::vector<float> minors;  // positions of the minor ticks that follow
};

struct AxisPart {
  std::vector<Major> majors;
};

struct Parsed {
  std::size_t xfloats = 0;  // the x part, base line included
  AxisPart x, y;
};

// Splits the list of a range whose extents are positive into its two axes.
// Ticks reach below (x axis) or left of (y axis) the base line, labels do
// not; a label belongs to the major tick before it and is read back in
// label units from its anchor, each coordinate within tolerance.
Parsed Parse(const Axis2D& r, const std::vector<float>& list, float tolerance = 1e-3f) {
  Parsed parsed;
  const double vsx = (double(r.maxx) - r.minx) * 0.4;
  const double vsy = (double(r.maxy) - r.miny) * 0.4;
  const std::vector<float> ybase{r.minx, r.miny, 0, r.minx, r.maxy, 0};
  std::size_t yat = 6;
  while (yat < list.size() && !std::equal(ybase.begin(), ybase.end(), list.begin() + yat)) yat += 6;
  parsed.xfloats = yat;

  auto read = [&](std::size_t from, std::size_t to, bool horizontal, AxisPart& part) {
    std::vector<float> label;
    auto close = [&] {
      if (!label.empty()) part.majors.back().label = Text(label, tolerance);
      label.clear();
    };
    for (std::size_t k = from; k + 6 <= to; k += 6) {
      const float* s = &list[k];
      const float along = horizontal ? s[0] : s[1];
      const double low = horizontal ? std::min(s[1], s[4]) : std::min(s[0], s[3]);
      const double high = horizontal ? std::max(s[1], s[4]) : std::max(s[0], s[3]);
      const double axis = horizontal ? r.miny : r.minx;
      const double size = horizontal ? vsy : vsx;
      if (low < axis) {
        close();
        if (high - axis > size / 30)
          part.majors.push_back({along, "", {}});
        else if (!part.majors.empty())
          part.majors.back().minors.push_back(along);
        continue;
      }
      if (part.majors.empty()) {
        ADD_FAILURE() << "label segment before any major tick at float " << k;
        continue;
      }
      const double at = part.majors.back().at;
      const double anchorx = horizontal ? at : r.minx + vsx * 0.11;
      const double anchory = horizontal ? r.miny + vsy * 0.06 : at;
      for (int v = 0; v < 2; ++v) {
        label.push_back(float((s[3 * v] - anchorx) / (vsx / 40)));
        label.push_back(float((s[3 * v + 1] - anchory) / (vsy / 40)));
        label.push_back(s[3 * v + 2]);
      }
    }
    close();
  };
  read(6, yat, true, parsed.x);
  read(yat + 6, list.size(), false, parsed.y);
  return parsed;
}

std::vector<std::string> Labels(const AxisPart& part) {
  std::vector<std::string> labels;
  for (const Major& m : part.majors) labels.push_back(m.label);
  return labels;
}

// The index of the first float of the first segment equal to seg, or the
// list's length when there is none.
std::size_t FindSegment(const std::vector<float>& list, const std::vector<float>& seg) {
  for (std::size_t k = 0; k + 6 <= list.size(); k += 6)
    if (std::equal(seg.begin(), seg.end(), list.begin() + k)) return k;
  return list.size();
}

// Lines of the range and how often the length guard tripped; the list
// itself prints nothing.
std::pair<std::vector<float>, int> LinesAndTrips(const Axis2D& range) {
  std::vector<float> list;
  testing::internal::CaptureStdout();
  const int trips = range.Lines(list);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  return {std::move(list), trips};
}

// ---- Powers of ten and grid steps ------------------------------------------

TEST(AxesTest, OrderIsReachedByRepeatedSinglePrecisionSteps) {
  struct Case {
    float num, rv;
  };
  const Case cases[] = {
      {1, 10},     {9.99f, 10},          {10, 100},           {0.5f, 1}, {0.11f, 1},
      {0.1f, 0.099999994f}, {0.05f, 0.099999994f}, {0, 0}, {-3, 0},  {kNaN, kInf},
  };
  for (const Case& c : cases) EXPECT_EQ(order(c.num), c.rv) << c.num;
}

TEST(AxesTest, GridStepIsAPowerOfTenOrHalfOfOne) {
  struct Case {
    float range, step;
  };
  const Case cases[] = {
      {0.001f, 0.0005f}, {0.01f, 0.001f}, {0.05f, 0.01f}, {0.1f, 0.01f}, {0.11f, 0.05f}, {0.15f, 0.05f},
      {0.2f, 0.1f},      {0.5f, 0.1f},    {0.7f, 0.1f},   {0.99f, 0.1f}, {1, 0.5f},     {1.5f, 0.5f},
      {1.99f, 0.5f},     {2, 1},          {5, 1},         {9.99f, 1},    {10, 5},       {15, 5},
      {20, 10},          {50, 10},        {99, 10},       {100, 50},     {1000, 500},
  };
  for (const Case& c : cases) EXPECT_FLOAT_EQ(gridstep(c.range), c.step) << c.range;
  EXPECT_EQ(gridstep(0), 0);
  EXPECT_EQ(gridstep(-2), 0);
}

// ---- Vertex list helpers ---------------------------------------------------

TEST(AxesTest, XlatscaleScalesAndShiftsEachComponentByItsOwnFactors) {
  const std::vector<float> in{1, 2, 3, 4, 5, 6};
  EXPECT_EQ(xlatscale({10, 20, 30}, {2, 3, 4}, in), (std::vector<float>{12, 26, 42, 18, 35, 54}));
  EXPECT_EQ(in, (std::vector<float>{1, 2, 3, 4, 5, 6}));
}

TEST(AxesTest, XlatscaleRoundsTheProductBeforeTheSum) {
  // (1 + 2^-23)^2 - 1 is 2^-22 + 2^-46 exactly, 2^-22 when the product is
  // rounded first.
  const float x = 1.0f + std::ldexp(1.0f, -23);
  EXPECT_EQ(xlatscale({-1, 0, 0}, {x, 1, 1}, {x, 0, 0})[0], std::ldexp(1.0f, -22));
}

TEST(AxesTest, DigitlinesDrawsTheDigitOfTheCodeModulo256) {
  EXPECT_EQ(digitlines(0), char2lines('0'));
  EXPECT_EQ(digitlines(7), char2lines('7'));
  EXPECT_EQ(digitlines(256 + 3), char2lines('3'));
  EXPECT_EQ(digitlines(10), segs2lines(kFallbackMask));  // ":"
  EXPECT_EQ(digitlines(-1), segs2lines(kFallbackMask));  // "/"
}

// ---- Labels ----------------------------------------------------------------

TEST(AxesTest, DigitstringDrawsWhatTheUserReads) {
  struct Case {
    float num;
    std::string text;
  };
  const Case cases[] = {
      {5, "5.0"},
      {0, "0.0"},
      {-0.0f, "0.0"},
      {0.25f, "0.25"},
      {0.05f, "0.05"},
      {-1.5f, "-1.5"},
      {123.456f, "123.456"},
      {1.0f / 3, "0.33333"},
      {0.00001f, "0.0"},
      {0.0001f, "0.0001"},
      {2.9999998f, "3.0"},
      {-0.0000001f, "-0.0"},
      // Cut in single precision, a last digit scaled to just under a whole
      // number comes out one lower (19.97 scales to 1996.9999), and 2.9999998
      // reads 2.0; such labels give the value rounded instead. 19.99 scales
      // to exactly 1999.
      {19.97f, "19.97"},
      {19.96f, "19.96"},
      {19.88f, "19.88"},
      {19.99f, "19.99"},
      // Every integer digit, and no rounding noise in the fraction.
      {100000000, "100000000.0"},
      {kInf, "________._____"},
      {-kInf, "-________._____"},
      {kNaN, "________._____"},
  };
  for (const Case& c : cases) {
    const std::vector<float> label = digitstring(c.num);
    EXPECT_EQ(Text(label), c.text) << c.num;
    // The most significant digit, or the sign before it, always starts at
    // the same place, so labels of one axis line up on their ticks.
    EXPECT_NEAR(LeftmostEdge(label), c.text[0] == '-' ? -2.2f : -1.1f, 1e-5f) << c.num;
  }
}

// A tick's label, read back as a number, is the tick's value: far from zero
// too, where single-precision products of the value hold only rounding
// error, and from 10^8 up, where eight integer digits do not reach.
TEST(AxesTest, DigitstringReadsBackAsTheValue) {
  struct Case {
    float num;
    std::string text;
  };
  const Case cases[] = {
      {1e7f, "10000000.0"},        {2e7f, "20000000.0"},       {3e7f, "30000000.0"},
      {1.5e8f, "150000000.0"},     {123456789.0f, "123456792.0"}, {3e6f, "3000000.0"},
      {0.1f, "0.1"},               {0.25f, "0.25"},            {-2.5e9f, "-2500000000.0"},
  };
  for (const Case& c : cases) {
    const std::vector<float> label = digitstring(c.num);
    const std::string text = Text(label);
    EXPECT_EQ(text, c.text) << c.num;
    EXPECT_EQ(std::strtof(text.c_str(), nullptr), c.num) << text;
    // In the same glyphs and pitch, the most significant digit where the
    // short labels have it.
    EXPECT_NEAR(LeftmostEdge(label), c.num < 0 ? -2.2f : -1.1f, 1e-5f) << c.num;
  }
}

TEST(AxesTest, DigitstringPlacesPointAndFractionAfterTheUnits) {
  struct Case {
    float num;
    std::vector<float> lefts;  // of the glyphs from left to right
  };
  const Case cases[] = {
      {12.5f, {-1.1f, 0, 1.1f, 1.5f}},  // "1", "2", point, "5"
      {5, {-1.1f, 0, 0.4f}},            // "5", point, "0"
  };
  for (const Case& c : cases) {
    std::vector<Glyph> glyphs = Glyphs(digitstring(c.num));
    std::sort(glyphs.begin(), glyphs.end(), [](const Glyph& a, const Glyph& b) { return a.left < b.left; });
    ASSERT_EQ(glyphs.size(), c.lefts.size()) << c.num;
    for (std::size_t k = 0; k < glyphs.size(); ++k) EXPECT_NEAR(glyphs[k].left, c.lefts[k], 1e-5f) << c.num;
  }
}

TEST(AxesTest, DigitstringListsUnitsUpwardThenSignPointAndFraction) {
  std::string inListOrder;
  for (const Glyph& g : Glyphs(digitstring(-12.5f))) inListOrder += g.c;
  EXPECT_EQ(inListOrder, "21-.5");
}

TEST(AxesTest, AppendDigitstringLeavesEarlierContentAlone) {
  std::vector<float> out{7, 8, 9};
  AppendDigitstring(-1.5f, out);
  const std::vector<float> label = digitstring(-1.5f);
  ASSERT_EQ(out.size(), 3 + label.size());
  EXPECT_EQ((std::vector<float>(out.begin(), out.begin() + 3)), (std::vector<float>{7, 8, 9}));
  EXPECT_EQ((std::vector<float>(out.begin() + 3, out.end())), label);
}

// ---- Line list -------------------------------------------------------------

TEST(AxesTest, InitialViewRangeGivesFourLabelledStepsOnEachAxis) {
  const auto [list, trips] = LinesAndTrips({-1, 1, -1, 1});
  EXPECT_EQ(trips, 0);
  ASSERT_EQ(list.size(), 1356u);
  // Base line, then the first major tick.
  EXPECT_EQ((std::vector<float>(list.begin(), list.begin() + 6)), (std::vector<float>{-1, -1, 0, 1, -1, 0}));
  const std::vector<float> tick(list.begin() + 6, list.begin() + 12);
  const float expected[] = {-1, -1.04f, 0, -1, -0.96f, 0};
  for (int k = 0; k < 6; ++k) EXPECT_FLOAT_EQ(tick[k], expected[k]) << k;

  const Parsed parsed = Parse({-1, 1, -1, 1}, list);
  EXPECT_EQ(parsed.xfloats, 678u);
  const std::vector<std::string> labels{"-1.0", "0.0", "1.0", "2.0"};
  EXPECT_EQ(Labels(parsed.x), labels);
  EXPECT_EQ(Labels(parsed.y), labels);
  for (const AxisPart* part : {&parsed.x, &parsed.y}) {
    for (const Major& major : part->majors) {
      ASSERT_EQ(major.minors.size(), 10u) << major.at;
      EXPECT_FLOAT_EQ(major.minors.front(), major.at - 1);
    }
  }
}

TEST(AxesTest, LabelsFollowTheVisibleRange) {
  struct Case {
    Axis2D range;
    std::vector<std::string> xlabels, ylabels;
  };
  const std::vector<std::string> unit{"0.0", "0.5", "1.0", "1.5"};
  const Case cases[] = {
      {{0, 0.7f, 0, 1}, {"0.0", "0.1", "0.2", "0.3", "0.4", "0.5", "0.6", "0.7", "0.8"}, unit},
      // The fourth position accumulates a tiny negative error.
      {{-0.35f, 0.35f, 0, 1}, {"-0.3", "-0.2", "-0.1", "-0.0", "0.1", "0.2", "0.3", "0.4", "0.5"}, unit},
      {{3.7f, 9.2f, 0, 1}, {"3.0", "4.0", "5.0", "6.0", "7.0", "8.0", "9.0", "10.0", "11.0"}, unit},
      {{0, 1, 0, 10}, unit, {"0.0", "5.0", "10.0", "15.0"}},
  };
  for (const Case& c : cases) {
    const auto [list, trips] = LinesAndTrips(c.range);
    EXPECT_EQ(trips, 0);
    const Parsed parsed = Parse(c.range, list);
    EXPECT_EQ(Labels(parsed.x), c.xlabels) << c.range.minx << ".." << c.range.maxx;
    EXPECT_EQ(Labels(parsed.y), c.ylabels) << c.range.miny << ".." << c.range.maxy;
    for (const AxisPart* part : {&parsed.x, &parsed.y})
      for (const Major& major : part->majors)
        EXPECT_TRUE(major.minors.size() == 10 || major.minors.size() == 11) << major.at;
  }
}

// Fitted to wide ranges, each major tick's label reads back as the tick's
// position, and the longer labels leave the length guard alone. Labels of
// rounding noise, 14 glyphs each, once tripped it at 7e10 .. 8e10.
TEST(AxesTest, LabelsOfWideRangesReadBackAsTheirTicks) {
  const Axis2D ranges[] = {
      {0, 3e7f, 0, 3e6f},
      {-3e9f, 0, 1e8f, 2e8f},
      {123456789.0f, 123456789.0f + 4e7f, -1.5e8f, 1.5e8f},
      {7e10f, 8e10f, 7e10f, 8e10f},
      {0, 3e22f, -3e22f, 0},
  };
  for (const Axis2D& range : ranges) {
    const auto [list, trips] = LinesAndTrips(range);
    EXPECT_EQ(trips, 0) << range.minx << ".." << range.maxx;
    const Parsed parsed = Parse(range, list);
    for (const AxisPart* part : {&parsed.x, &parsed.y}) {
      ASSERT_GE(part->majors.size(), 3u) << range.minx << ".." << range.maxx;
      for (const Major& major : part->majors) {
        EXPECT_EQ(major.label.find('_'), std::string::npos) << major.label;
        EXPECT_EQ(std::strtof(major.label.c_str(), nullptr), major.at) << major.label;
      }
    }
  }
  EXPECT_EQ(Labels(Parse(ranges[0], ranges[0].Lines()).x),
            (std::vector<std::string>{"0.0", "10000000.0", "20000000.0", "30000000.0", "40000000.0"}));
}

TEST(AxesTest, MinorTicksBeginOneStepBelowTheFirstMajorTick) {
  const Axis2D range{3.7f, 9.2f, 0, 1};
  const Parsed parsed = Parse(range, range.Lines());
  ASSERT_FALSE(parsed.x.majors.empty());
  EXPECT_EQ(parsed.x.majors.front().at, 3);
  ASSERT_FALSE(parsed.x.majors.front().minors.empty());
  EXPECT_EQ(parsed.x.majors.front().minors.front(), 2);
}

TEST(AxesTest, ReusedBufferIsClearedAndRefilled) {
  std::vector<float> out(50000, 1);
  const Axis2D range{-1, 1, -1, 1};
  range.Lines(out);
  EXPECT_EQ(out, range.Lines());
}

// ---- Visible range of a view -----------------------------------------------

TEST(AxesTest, InitialViewSeesMinusOneToOne) {
  const Axis2D range = Axes(NewChartView());
  EXPECT_FLOAT_EQ(range.minx, -1);
  EXPECT_FLOAT_EQ(range.maxx, 1);
  EXPECT_FLOAT_EQ(range.miny, -1);
  EXPECT_FLOAT_EQ(range.maxy, 1);
}

TEST(AxesTest, MirroredViewStillGivesMinxBelowMaxx) {
  ChartView view = NewChartView();
  view.scalex = -1;
  view.translatex = 0.5f;  // chart x = -clip x - 0.5
  const Axis2D range = Axes(view);
  EXPECT_FLOAT_EQ(range.minx, -1.5f);
  EXPECT_FLOAT_EQ(range.maxx, 0.5f);
  EXPECT_FLOAT_EQ(range.miny, -1);
  EXPECT_FLOAT_EQ(range.maxy, 1);
}

TEST(AxesTest, UpsideDownViewKeepsItsNegativeYRangeAndDrawsOnlyTheYBaseLine) {
  ChartView view = NewChartView();
  view.scaley = -1;
  const Axis2D range = Axes(view);
  EXPECT_FLOAT_EQ(range.miny, 1);
  EXPECT_FLOAT_EQ(range.maxy, -1);

  const auto [list, trips] = LinesAndTrips(range);
  EXPECT_EQ(trips, 0);
  ASSERT_GE(list.size(), 18u);
  // The x axis is still drawn, its ticks flipped with the range.
  const std::vector<float> tick(list.begin() + 6, list.begin() + 12);
  const float expected[] = {-1, 1.04f, 0, -1, 0.96f, 0};
  for (int k = 0; k < 6; ++k) EXPECT_FLOAT_EQ(tick[k], expected[k]) << k;
  // The y part is its base line alone, at the end.
  EXPECT_EQ((std::vector<float>(list.end() - 6, list.end())), (std::vector<float>{-1, 1, 0, -1, -1, 0}));
  EXPECT_EQ(FindSegment(list, {-1, 1, 0, -1, -1, 0}), list.size() - 6);
}

// ---- Extreme views ---------------------------------------------------------

// Both axes of a view: no guard trip, at least three major ticks each with
// the label of its position, and the ticks reach across the window. Near
// 3e6 a window a few thousand wide places glyph corners and anchors to a
// float step, up to 0.01 label units there: they are read within 0.02.
void ExpectLabelledAcross(const ChartView& view) {
  const Axis2D range = Axes(view);
  for (float edge : {range.minx, range.maxx, range.miny, range.maxy}) ASSERT_TRUE(std::isfinite(edge)) << edge;
  const auto [list, trips] = LinesAndTrips(range);
  EXPECT_EQ(trips, 0);
  const Parsed parsed = Parse(range, list, 0.02f);
  const std::pair<const AxisPart*, std::pair<float, float>> axes[] = {{&parsed.x, {range.minx, range.maxx}},
                                                                      {&parsed.y, {range.miny, range.maxy}}};
  for (const auto& [part, ends] : axes) {
    ASSERT_GE(part->majors.size(), 3u);
    EXPECT_LE(part->majors.front().at, ends.first + (ends.second - ends.first) / 2);
    EXPECT_GE(part->majors.back().at, ends.second);
    for (const Major& major : part->majors) {
      EXPECT_FALSE(major.label.empty()) << major.at;
      EXPECT_EQ(major.label, Text(digitstring(major.at))) << major.at;
    }
  }
}

TEST(AxesTest, ViewsFittedToExtremeDataAreLabelled) {
  const float top = std::numeric_limits<float>::max();
  struct Case {
    const char* name;
    FiniteRange x, y;
  };
  const Case cases[] = {
      {"+-1e23", {-1e23f, 1e23f}, {-1e23f, 1e23f}},
      {"+-1e30", {-1e30f, 1e30f}, {-1e30f, 1e30f}},
      {"+-3.4e38", {-3.4e38f, 3.4e38f}, {-3.4e38f, 3.4e38f}},
      {"1e-38 wide", {1.2e-38f, 2.2e-38f}, {1.2e-38f, 2.2e-38f}},
      {"one value, 3e6", {3e6f, 3e6f}, {-3e6f, -3e6f}},
      {"one value, 1e23", {1e23f, 1e23f}, {-1e23f, -1e23f}},
      {"against the lowest float", {-top, -3.3e38f}, {-top, -top}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlotExtent extent;
    extent.x.range = c.x;
    extent.y.range = c.y;
    extent.z.range = {0, 0};
    const std::optional<ChartView> view = FitExtents({extent});
    ASSERT_TRUE(view);
    ExpectLabelledAcross(*view);
  }
}

TEST(AxesTest, ViewsOfExtremeRangesAreLabelled) {
  struct Case {
    float min, max;
  };
  const Case cases[] = {{-1.25e23f, 1.25e23f}, {-1e30f, 1e30f}, {-3.4e38f, 3.4e38f}, {1.2e-38f, 2.2e-38f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.min) + " .. " + std::to_string(c.max));
    ViewConfig config;
    config.XMin = config.YMin = c.min;
    config.XMax = config.YMax = c.max;
    ExpectLabelledAcross(RangeView(config));
  }
}

// Where one step below the first major tick lies beyond the lowest float,
// the minor ticks start at the first position within it.
TEST(AxesTest, MinorTicksBelowTheLowestFloatStartWithinIt) {
  const float lowest = -std::numeric_limits<float>::max();
  const Axis2D range{lowest, lowest + 8e36f, 0, 1};
  const auto [list, trips] = LinesAndTrips(range);
  EXPECT_EQ(trips, 0);
  const Parsed parsed = Parse(range, list);
  ASSERT_FALSE(parsed.x.majors.empty());
  const Major& first = parsed.x.majors.front();
  EXPECT_FLOAT_EQ(first.at, -3.4e38f);
  EXPECT_EQ(first.label, Text(digitstring(first.at)));
  // From -3.402e38, a tenth of a step apart, up to the tick.
  ASSERT_GE(first.minors.size(), 2u);
  EXPECT_FLOAT_EQ(first.minors[0], -3.402e38f);
  EXPECT_FLOAT_EQ(first.minors[1], -3.401e38f);
  for (float minor : first.minors) {
    EXPECT_GE(minor, lowest);
    EXPECT_LT(minor, first.at);
  }
  for (std::size_t k = 1; k < parsed.x.majors.size(); ++k) {
    const std::size_t minors = parsed.x.majors[k].minors.size();
    EXPECT_TRUE(minors == 10 || minors == 11) << parsed.x.majors[k].at;
  }
}

// ---- Length guard ----------------------------------------------------------

TEST(AxesTest, GuardTrippingInsideAMinorLoopTripsTwiceAndTheYAxisStillRuns) {
  // Near 2^25 floats are 4 apart: the minor step of 1 no longer advances.
  const Axis2D range{33554432, 33554496, 0, 10};
  const auto [list, trips] = LinesAndTrips(range);
  EXPECT_EQ(trips, 2);
  // The x part stops at the first append past 10000 floats.
  ASSERT_GT(list.size(), 10008u);
  EXPECT_EQ((std::vector<float>(list.begin() + 10002, list.begin() + 10008)),
            (std::vector<float>{range.minx, 0, 0, range.minx, 10, 0}));
  // Major y ticks at 0, 5, 10 and 15: at this magnitude only they still
  // start left of the axis (minor ticks round onto it, labels lie right).
  std::vector<float> ymajors;
  for (std::size_t k = 10008; k + 6 <= list.size(); k += 6)
    if (list[k] < range.minx && list[k + 1] == list[k + 4]) ymajors.push_back(list[k + 1]);
  EXPECT_EQ(ymajors, (std::vector<float>{0, 5, 10, 15}));
}

TEST(AxesTest, ZeroWidthRangeTripsTheGuardOnceAndStillDrawsTheYAxis) {
  // The step is 0: positions never advance and no minor tick is drawn, so
  // only the check after the minor loop trips.
  const Axis2D range{1, 1, 0, 10};
  const auto [list, trips] = LinesAndTrips(range);
  EXPECT_EQ(trips, 1);
  const std::size_t ybase = FindSegment(list, {1, 0, 0, 1, 10, 0});
  EXPECT_GT(ybase, 10000u);
  EXPECT_LT(ybase, 10200u);
  EXPECT_GT(list.size(), ybase + 6);
}

TEST(AxesTest, NaNLimitsDrawOnlyTheBaseLines) {
  const Axis2D range{kNaN, kNaN, kNaN, kNaN};
  const auto [list, trips] = LinesAndTrips(range);
  EXPECT_EQ(trips, 0);
  EXPECT_EQ(list.size(), 12u);
}

}  // namespace
}  // namespace graph
