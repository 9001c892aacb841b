// Time axes in the axes' line list: which axes show times, majors on the
// calendar where the line list draws them, labels that never overlap as
// drawn (an x label's date above its first line, a y label's after it),
// minor ticks between, and the other axis and the log axes as they were.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "graph/data/time_stamp.h"
#include "graph/draw/axes.h"
#include "graph/draw/time_axis.h"

namespace {

using graph::Axis2D;
using graph::TimeStep;

__extension__ typedef __int128 Wide;

constexpr std::int64_t kSecond = 1000000000;
constexpr std::int64_t kDay = 86400 * kSecond;
// 2010-03-14 00:00 UTC, the chart's origin.
const std::int64_t kOrigin = graph::DaysFromCivil(2010, 3, 14) * kDay;

// A label's extent along and across the axis, per line.
struct Box {
  float low = INFINITY, high = -INFINITY;  // along the axis
  bool empty() const { return low > high; }
  void Add(float v) { low = std::min(low, v), high = std::max(high, v); }
};

struct DrawnLabel {
  Box text, context;  // extents along the axis; a y label has no context line
};

// One axis of a line list read back: major and minor tick positions and
// each major's label.
struct DrawnAxis {
  std::vector<float> majors, minors;
  std::vector<DrawnLabel> labels;
};

// Where the y part of axes' list starts: its base line, the segment after
// the x part.
std::size_t YBase(const std::vector<float>& list, const Axis2D& axes) {
  std::size_t ybase = 6;
  while (ybase + 6 <= list.size() && !(list[ybase] == axes.minx && list[ybase + 3] == axes.minx &&
                                      list[ybase + 1] == axes.miny && list[ybase + 4] == axes.maxy))
    ybase += 6;
  return ybase;
}

// Reads back the x part (horizontal) or the y part of axes' list: ticks
// reach no further into the chart than a major tick, glyphs lie beyond.
DrawnAxis Read(const Axis2D& axes, bool horizontal) {
  const std::vector<float> list = axes.Lines();
  const float vsx = (axes.maxx - axes.minx) / 10 * 4, vsy = (axes.maxy - axes.miny) / 10 * 4;
  const std::size_t ybase = YBase(list, axes);
  const std::size_t begin = horizontal ? 6 : ybase + 6, end = horizontal ? ybase : list.size();
  const float base = horizontal ? axes.miny : axes.minx, vs = horizontal ? vsy : vsx;
  const float unitAcross = (horizontal ? vsy : vsx) / 40;
  const float majorlow = base - vs / 20, majorhigh = base + vs / 20;
  // A context line stands 2.2 label units above the first line's baseline.
  const float contextFrom = base + vs / 20 + vs / 100 + 2 * unitAcross;
  DrawnAxis axis;
  for (std::size_t k = begin; k + 6 <= end; k += 6) {
    const float along0 = horizontal ? list[k] : list[k + 1], along1 = horizontal ? list[k + 3] : list[k + 4];
    const float across0 = horizontal ? list[k + 1] : list[k], across1 = horizontal ? list[k + 4] : list[k + 3];
    if (std::max(across0, across1) <= majorhigh) {
      EXPECT_EQ(along0, along1);
      (across0 == majorlow ? axis.majors : axis.minors).push_back(along0);
      if (across0 == majorlow) axis.labels.emplace_back();
      continue;
    }
    if (axis.labels.empty()) {
      ADD_FAILURE() << "a glyph before the first major tick";
      continue;
    }
    DrawnLabel& label = axis.labels.back();
    Box& box = horizontal && std::min(across0, across1) >= contextFrom ? label.context : label.text;
    box.Add(along0);
    box.Add(along1);
  }
  return axis;
}

// The whole steps of step within min..max, found on the calendar
// independently of the axes, as the positions the list holds.
std::vector<float> CalendarMajors(const TimeStep& step, std::int64_t origin, float min, float max) {
  const Wide lo = origin + Wide(std::ceil(double(min) * 1e9)), hi = origin + Wide(std::floor(double(max) * 1e9));
  std::vector<Wide> times;
  if (step.unit == TimeStep::Unit::kNanoseconds) {
    const Wide anchor = step.count == 7 * kDay ? 4 * kDay : 0;
    Wide t = (lo - anchor) / step.count * step.count + anchor;
    for (t -= step.count; t <= hi; t += step.count)
      if (t >= lo) times.push_back(t);
  } else {
    const graph::CivilTime start = graph::CivilFromStamp(std::int64_t(lo));
    for (std::int64_t year = start.year;; ++year) {
      const Wide first = Wide(graph::DaysFromCivil(year, 1, 1)) * kDay;
      if (first > hi) break;
      for (int month = 1; month <= 12; ++month) {
        const bool whole = step.unit == TimeStep::Unit::kYears ? month == 1 && year % step.count == 0
                                                               : (month - 1) % step.count == 0;
        const Wide t = Wide(graph::DaysFromCivil(year, month, 1)) * kDay;
        if (whole && t >= lo && t <= hi) times.push_back(t);
      }
    }
  }
  std::vector<float> positions;
  for (const Wide t : times) positions.push_back(float(double(t - origin) / 1e9));
  return positions;
}

struct Span {
  const char* name;
  float min, max;  // seconds from kOrigin
  TimeStep xstep;  // the majors' step on an x axis
};
const Span kSpans[] = {
    {"1 ms", 1.2345f, 1.2355f, {TimeStep::Unit::kNanoseconds, 200000}},
    {"1 s", 3725.3f, 3726.3f, {TimeStep::Unit::kNanoseconds, 200000000}},
    {"1 min", 22000.5f, 22060.5f, {TimeStep::Unit::kNanoseconds, 10 * kSecond}},
    {"1 h", 40000, 43600, {TimeStep::Unit::kNanoseconds, 10 * 60 * kSecond}},
    {"1 day", 50000, 136400, {TimeStep::Unit::kNanoseconds, 3 * 3600 * kSecond}},
    {"1 month", 864000, 864000 + 30 * 86400, {TimeStep::Unit::kNanoseconds, 7 * kDay}},
    {"1 year", 100 * 86400, 465 * 86400, {TimeStep::Unit::kMonths, 3}},
    {"50 years", -631152000, 946728000, {TimeStep::Unit::kYears, 5}},
};

TEST(TimeAxis, MajorsStandOnTheCalendarAndLabelsNeverOverlap) {
  for (const Span& span : kSpans) {
    SCOPED_TRACE(span.name);
    Axis2D axes{span.min, span.max, -1, 1};
    axes.timex = kOrigin;
    const graph::TimeTicks ticks = graph::TimeAxisTicks(
        kOrigin, span.min, span.max, {true, 0, 0, 0, 0, 0, {(span.max - span.min) / 10 * 4 / 40, 0.01f, 1}});
    EXPECT_EQ(ticks.step, span.xstep);
    const DrawnAxis x = Read(axes, true);
    EXPECT_EQ(x.majors, CalendarMajors(ticks.step, kOrigin, span.min, span.max));
    EXPECT_GE(x.majors.size(), 2u);
    // Every label is drawn; each line ends before the next label's begins.
    const DrawnLabel* lastContext = nullptr;
    for (std::size_t i = 0; i < x.labels.size(); ++i) {
      ASSERT_FALSE(x.labels[i].text.empty()) << i;
      EXPECT_LT(x.labels[i].text.low, x.majors[i]) << i;
      if (i > 0) {
        EXPECT_LT(x.labels[i - 1].text.high, x.labels[i].text.low) << i;
      }
      if (x.labels[i].context.empty()) continue;
      EXPECT_LT(x.labels[i].context.low, x.majors[i]) << i;
      if (lastContext != nullptr) {
        EXPECT_LT(lastContext->context.high, x.labels[i].context.low) << i;
      }
      lastContext = &x.labels[i];
    }
    // Below a day the first label carries the date above it.
    EXPECT_EQ(!x.labels.front().context.empty(), span.xstep.unit == TimeStep::Unit::kNanoseconds &&
                                                     span.xstep.count < kDay);
    // Minor ticks lie between the majors, on none of them.
    for (const float minor : x.minors) {
      EXPECT_EQ(std::count(x.majors.begin(), x.majors.end(), minor), 0) << minor;
      EXPECT_GE(minor, span.min);
      EXPECT_LE(minor, span.max);
    }

    // The same span on a y axis: labels one line high, each below the next.
    Axis2D vertical{-1, 1, span.min, span.max};
    vertical.timey = kOrigin;
    const DrawnAxis y = Read(vertical, false);
    ASSERT_GE(y.majors.size(), 2u);
    for (std::size_t i = 1; i < y.labels.size(); ++i) {
      ASSERT_FALSE(y.labels[i].text.empty()) << i;
      EXPECT_LT(y.labels[i - 1].text.high, y.labels[i].text.low) << i;
      EXPECT_EQ(y.labels[i].text.low, y.majors[i]) << i;
    }
  }
}

// A time axis changes nothing of the other axis, and a log axis takes
// precedence over it.
TEST(TimeAxis, TheOtherAxisAndLogAxesStayAsTheyWere) {
  Axis2D numbers{40000, 43600, -3, 7};
  Axis2D times = numbers;
  times.timex = kOrigin;
  const std::vector<float> a = numbers.Lines(), b = times.Lines();
  EXPECT_NE(Read(numbers, true).majors, Read(times, true).majors);
  // The y part is the same list of floats in both.
  EXPECT_EQ(std::vector<float>(a.begin() + std::ptrdiff_t(YBase(a, numbers)), a.end()),
            std::vector<float>(b.begin() + std::ptrdiff_t(YBase(b, times)), b.end()));

  Axis2D logs{0, 5, 0, 5};
  logs.logx = logs.logy = true;
  Axis2D logTimes = logs;
  logTimes.timex = logTimes.timey = kOrigin;
  EXPECT_EQ(logs.Lines(), logTimes.Lines());
}

// A range that gives no ticks draws only the base lines; the guard does
// not trip.
TEST(TimeAxis, EmptyOrNotFiniteRangesDrawOnlyTheBaseLine) {
  for (const float max : {0.0f, NAN, INFINITY}) {
    Axis2D axes{0, max, 0, 1};
    axes.timex = kOrigin;
    std::vector<float> list;
    EXPECT_EQ(axes.Lines(list), 0) << max;
    const DrawnAxis x = Read(axes, true);
    EXPECT_TRUE(x.majors.empty()) << max;
    EXPECT_TRUE(x.minors.empty()) << max;
  }
}

graph::Plot PlotOver(const std::string& x, const std::string& y, bool hide = false) {
  graph::Plot plot;
  plot.Values = {x, y, "Zero", "Zero", "Zero", "Zero", "Zero", "Zero"};
  plot.Hide = hide;
  return plot;
}

TEST(TimeAxesOf, AnAxisShowsTimesWhenEveryVisiblePlotsSeriesIsATime) {
  graph::Chart chart;
  chart.Times.origin = kOrigin;
  chart.Times.names = {"t", "u"};
  struct Case {
    std::vector<graph::Plot> plots;
    bool x, y;
  };
  const Case cases[] = {
      {{PlotOver("t", "v")}, true, false},
      {{PlotOver("t", "u"), PlotOver("u", "t")}, true, true},
      {{PlotOver("t", "v"), PlotOver("v", "v")}, false, false},
      // Hidden plots do not count; with none visible, numbers.
      {{PlotOver("t", "v"), PlotOver("v", "u", true)}, true, false},
      {{PlotOver("t", "u", true)}, false, false},
      {{}, false, false},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    chart.Plots = cases[i].plots;
    const graph::TimeAxes axes = graph::TimeAxesOf(chart);
    EXPECT_EQ(axes.x, cases[i].x ? std::optional(kOrigin) : std::nullopt) << i;
    EXPECT_EQ(axes.y, cases[i].y ? std::optional(kOrigin) : std::nullopt) << i;
  }
  // Without time series, no axis shows times.
  chart.Times = {};
  chart.Plots = {PlotOver("t", "u")};
  EXPECT_FALSE(graph::TimeAxesOf(chart).x.has_value());
}

}  // namespace
