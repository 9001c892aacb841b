// Ticks of logarithmic axes: labels as numbers, the tick sets chosen over a
// table of ranges (one decade, several, a fraction of one, below 1, huge,
// degenerate) with labels that read back as their places and never
// overlap, and a log axis drawn into the axes' line list beside a linear
// one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "graph/draw/axes.h"
#include "graph/draw/log_axis.h"
#include "graph/draw/log_ticks.h"

namespace graph {
namespace {

TEST(LogLabel, WritesNumbersPlainFromAHundredthToBelowTenThousand) {
  struct Case {
    int64_t mantissa;
    int64_t exponent;
    const char* label;
  };
  const Case cases[] = {
      {1, 0, "1"},      {1, 1, "10"},        {1, 3, "1000"},     {5, 3, "5000"},      {1, 4, "1E4"},
      {2, 4, "2E4"},    {1, 38, "1E38"},     {1, -1, "0.1"},     {5, -2, "0.05"},     {1, -2, "0.01"},
      {1, -3, "1E-3"},  {5, -3, "5E-3"},     {1, -45, "1E-45"},  {25, -1, "2.5"},     {125, -1, "12.5"},
      {35, 3, "3.5E4"}, {200, -5, "2E-3"},   {10, 0, "10"},      {30001, -4, "3.0001"}, {15, -4, "1.5E-3"},
      {1, 1000000000000, "1E1000000000000"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(LogLabel(c.mantissa, c.exponent), c.label) << c.mantissa << "E" << c.exponent;
}

TEST(LogLabel, WidthCountsAPitchPerGlyphAndLessForThePoint) {
  EXPECT_DOUBLE_EQ(LogLabelWidth("1"), 0.8);
  EXPECT_DOUBLE_EQ(LogLabelWidth("1E4"), 3.0);
  EXPECT_DOUBLE_EQ(LogLabelWidth("0.5"), 2.3);
  EXPECT_DOUBLE_EQ(LogLabelWidth(""), 0);
}

// The room labels take on an axis of the given length in decades: x labels
// are 0.01 of the axis per label unit, side by side; y labels 0.016 high.
LabelRoom XRoom(double decades) { return {.perChar = decades / 100, .fixed = 0}; }
LabelRoom YRoom(double decades) { return {.perChar = 0, .fixed = 2.2 * decades / 100}; }

std::vector<std::string> MajorLabels(const std::vector<LogTick>& ticks) {
  std::vector<std::string> labels;
  for (const LogTick& tick : ticks)
    if (tick.major) labels.push_back(tick.label);
  return labels;
}

// log10 of the number a label writes, also beyond double range.
double Log10Of(const std::string& label) {
  const size_t e = label.find('E');
  const double mantissa = std::stod(label.substr(0, e));
  return std::log10(mantissa) + (e == std::string::npos ? 0.0 : double(std::stoll(label.substr(e + 1))));
}

// What every tick set must satisfy: ascending places within the range,
// labels that read as numbers whose log10 is their tick's place, room for
// each label before the next, and labels on majors only.
void ExpectSound(const std::vector<LogTick>& ticks, double low, double high, const LabelRoom& room) {
  const LogTick* previous = nullptr;
  const LogTick* previousMajor = nullptr;
  for (const LogTick& tick : ticks) {
    EXPECT_GE(tick.position, low);
    EXPECT_LE(tick.position, high);
    if (previous) {
      EXPECT_GT(tick.position, previous->position);
    }
    previous = &tick;
    if (!tick.major) {
      EXPECT_EQ(tick.label, "");
      continue;
    }
    EXPECT_NEAR(Log10Of(tick.label), tick.position, 1e-9 * std::max(1.0, std::fabs(tick.position))) << tick.label;
    if (previousMajor) {
      EXPECT_GE(tick.position - previousMajor->position, room.Along(previousMajor->label))
          << previousMajor->label << " runs into " << tick.label;
    }
    previousMajor = &tick;
  }
}

TEST(LogTicks, ChoosesTheDensestSetWhoseLabelsFit) {
  struct Case {
    const char* name;
    double low, high;
    bool xaxis;
    std::vector<std::string> majors;  // empty: only the rules of ExpectSound and at least two majors
  };
  const double two = std::log10(2.0);
  const Case cases[] = {
      {"one decade", 0, 1, true, {"1", "2", "5", "10"}},
      {"five decades on x",
       0,
       5,
       true,
       {"1", "2", "5", "10", "20", "50", "100", "200", "500", "1000", "2000", "5000", "1E4", "2E4", "5E4", "1E5"}},
      {"five decades on y",
       -1,
       5,
       false,
       {"0.1", "0.2", "0.5", "1", "2", "5", "10", "20", "50", "100", "200", "500", "1000", "2000", "5000", "1E4",
        "2E4", "5E4", "1E5"}},
      {"below 1", -4, -1, true, {"1E-4", "2E-4", "5E-4", "1E-3", "2E-3", "5E-3", "0.01", "0.02", "0.05", "0.1"}},
      {"a fraction of a decade without 1, 2 or 5", std::log10(2.1), std::log10(4.9), true,
       {"2.5", "3", "3.5", "4", "4.5"}},
      {"a fraction of a decade with only 2", std::log10(1.5), std::log10(4.0), true, {}},
      {"ten decades on x: every decade", 0, 10, true,
       {"1", "10", "100", "1000", "1E4", "1E5", "1E6", "1E7", "1E8", "1E9", "1E10"}},
      {"a hundredth of a percent", std::log10(3.0), std::log10(3.0003), true, {}},
      {"the whole float range", -45, 38.6, true, {}},
      {"the whole float range on y", -45, 38.6, false, {}},
      {"a million decades", -3e5, 7e5, true, {}},
      {"1e11 decades far out", 5e11, 6e11, false, {}},
      {"a decade far out", 1e9, 1e9 + 1, true, {"1E1000000000", "2E1000000000", "5E1000000000", "1E1000000001"}},
      {"between two majors of the 1-2-5 set", two - 0.05, two + 0.05, true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const LabelRoom room = c.xaxis ? XRoom(c.high - c.low) : YRoom(c.high - c.low);
    const std::vector<LogTick> ticks = LogTicks(c.low, c.high, room);
    ExpectSound(ticks, c.low, c.high, room);
    const std::vector<std::string> majors = MajorLabels(ticks);
    EXPECT_GE(majors.size(), 2u);
    if (!c.majors.empty()) {
      EXPECT_EQ(majors, c.majors);
    }
  }
}

TEST(LogTicks, MinorTicksFillTheDecadesBetweenMajors) {
  // One decade: 3, 4, 6, 7, 8, 9 between the majors 1, 2, 5, 10.
  std::vector<double> minors;
  for (const LogTick& tick : LogTicks(0, 1, XRoom(1)))
    if (!tick.major) minors.push_back(std::pow(10.0, tick.position));
  ASSERT_EQ(minors.size(), 6u);
  const double expected[] = {3, 4, 6, 7, 8, 9};
  for (size_t i = 0; i < minors.size(); ++i) EXPECT_NEAR(minors[i], expected[i], 1e-9);
}

TEST(LogTicks, NoneForRangesWithoutPlace) {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  constexpr double kInf = std::numeric_limits<double>::infinity();
  const std::pair<double, double> ranges[] = {{1, 1}, {2, 1}, {kNaN, 1}, {0, kNaN}, {-kInf, 1}, {0, kInf},
                                              {0, 2e12}, {-2e12, -1e12 - 1}};
  for (auto [low, high] : ranges) EXPECT_TRUE(LogTicks(low, high, XRoom(1)).empty()) << low << " .. " << high;
}

// Segments as sorted tuples, to compare pictures whatever the drawing order
// and the rounding of the places (to 1e-4 label units).
std::vector<std::vector<double>> Segments(const std::vector<float>& list) {
  std::vector<std::vector<double>> segments;
  for (size_t i = 0; i + 6 <= list.size(); i += 6) {
    std::vector<double> segment;
    for (size_t k = i; k < i + 6; ++k) segment.push_back(std::round(double(list[k]) * 1e4) / 1e4 + 0.0);
    segments.push_back(segment);
  }
  std::sort(segments.begin(), segments.end());
  return segments;
}

TEST(LogLabel, DrawsTheGlyphsAndPointOfALinearLabel) {
  // The linear labels give 12.5, 0.05 and 3.0 in these glyphs and places.
  const std::pair<const char*, float> cases[] = {{"12.5", 12.5f}, {"0.05", 0.05f}, {"3.0", 3.0f}};
  for (auto [text, value] : cases) {
    std::vector<float> log;
    AppendLogLabel(text, log);
    EXPECT_EQ(Segments(log), Segments(digitstring(value))) << text;
  }
}

TEST(Axis2D, LogYKeepsTheXAxisAndPutsDecadeTicksOnY) {
  const Axis2D linear{-1, 1, 0, 5};
  Axis2D logy = linear;
  logy.logy = true;
  std::vector<float> plain, withlog;
  ASSERT_EQ(linear.Lines(plain), 0);
  ASSERT_EQ(logy.Lines(withlog), 0);
  // The x part, up to the y base line, is the same list.
  const std::vector<float> ybase = {-1, 0, 0, -1, 5, 0};
  auto at = std::search(withlog.begin(), withlog.end(), ybase.begin(), ybase.end());
  ASSERT_NE(at, withlog.end());
  const long xpart = at - withlog.begin();
  EXPECT_TRUE(std::equal(withlog.begin(), at, plain.begin(), plain.begin() + xpart));
  // Major y ticks (0.02 of the width either side of the axis) at the
  // decades and at log10 2 and log10 5 of each.
  const float vsx = (linear.maxx - linear.minx) / 10 * 4;
  std::vector<float> majors;
  for (size_t i = size_t(xpart); i + 6 <= withlog.size(); i += 6)
    if (withlog[i] == linear.minx - vsx / 20 && withlog[i + 3] == linear.minx + vsx / 20 &&
        withlog[i + 1] == withlog[i + 4])
      majors.push_back(withlog[i + 1]);
  std::vector<float> expected;
  for (int decade = 0; decade <= 5; ++decade)
    for (double m : {1.0, 2.0, 5.0})
      if (decade + std::log10(m) <= 5) expected.push_back(float(decade + std::log10(m)));
  EXPECT_EQ(majors, expected);
}

}  // namespace
}  // namespace graph
