// Time axis ticks: for a table of spans and window widths, the majors stand
// on whole calendar steps, in order and inside the range, their labels name
// their own time and never overlap, and the next finer step would overlap.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "graph/data/time_stamp.h"
#include "graph/view/time_ticks.h"

namespace {

using graph::CivilFromStamp;
using graph::CivilTime;
using graph::TimeRange;
using graph::TimeStep;
using graph::TimeTicks;

constexpr std::int64_t kSecond = 1000000000;
constexpr double kDaySeconds = 86400;
// 2010-03-14 05:59:58.75 UTC: the chart's origin, on no whole step.
constexpr std::int64_t kOrigin = 1268546398 * kSecond + 750000000;

// Whether time lies on a whole step in UTC.
bool OnStep(const TimeStep& step, std::int64_t time) {
  const CivilTime civil = CivilFromStamp(time);
  const bool midnight = civil.hour == 0 && civil.minute == 0 && civil.second == 0 && civil.nanosecond == 0;
  switch (step.unit) {
    case TimeStep::Unit::kYears: return midnight && civil.month == 1 && civil.day == 1 && civil.year % step.count == 0;
    case TimeStep::Unit::kMonths: return midnight && civil.day == 1 && (civil.month - 1) % step.count == 0;
    default: {
      // Weeks start on Mondays (1970-01-05), all else on the epoch's grid.
      const std::int64_t anchor = step.count == 7 * 86400 * kSecond ? 4 * 86400 * kSecond : 0;
      return (time - anchor) % step.count == 0;
    }
  }
}

// The time a label names, read back with the context last shown.
std::int64_t LabelTime(const TimeStep& step, const std::string& text, const std::string& context) {
  std::optional<std::int64_t> time;
  if (step.unit == TimeStep::Unit::kYears) time = graph::ParseTimeStamp(text, "%Y");
  else if (step.unit == TimeStep::Unit::kMonths || step.count >= 86400 * kSecond) time = graph::ParseTimeStamp(text, "auto");
  else if (step.count >= kSecond) time = graph::ParseTimeStamp(context + " " + text, "auto");
  else time = graph::ParseTimeStamp(context + ":" + text, "auto");
  EXPECT_TRUE(time.has_value()) << context << " | " << text;
  return time.value_or(-1);
}

// Whether, at pixels across the range, any label reaches the next major.
bool Overlaps(const TimeTicks& ticks, const TimeRange& range, double pixels, double pitch) {
  for (std::size_t i = 1; i < ticks.majors.size(); ++i) {
    const auto& before = ticks.majors[i - 1];
    const std::size_t characters = std::max(before.text.size(), before.context.size()) + 1;
    const double distance = (ticks.majors[i].position - before.position) / (range.max - range.min) * pixels;
    if (distance < characters * pitch) return true;
  }
  return false;
}

struct Span {
  const char* name;
  double seconds;
};

const Span kSpans[] = {{"1 ms", 1e-3},         {"1 s", 1},
                       {"1 min", 60},          {"1 h", 3600},
                       {"1 day", kDaySeconds}, {"1 month", 31 * kDaySeconds},
                       {"1 year", 365 * kDaySeconds}, {"50 years", 50 * 365.25 * kDaySeconds}};

TEST(TimeTicks, CalendarTrueOrderedInsideAndNeverOverlapping) {
  constexpr double kPitch = 8;  // pixels per character, one character of gap
  for (const Span& span : kSpans) {
    for (const double pixels : {300.0, 800.0, 3000.0}) {
      // Start a little before the origin, so the range crosses it.
      const TimeRange range{kOrigin, -0.37 * span.seconds, 0.63 * span.seconds};
      const TimeTicks ticks = graph::ChooseTimeTicks(range, pixels, graph::FixedPitchWidth(kPitch, 1));
      SCOPED_TRACE(std::string(span.name) + " at " + std::to_string(pixels) + " px");
      ASSERT_GE(ticks.majors.size(), 1u);
      EXPECT_FALSE(Overlaps(ticks, range, pixels, kPitch));
      std::string context;
      for (std::size_t i = 0; i < ticks.majors.size(); ++i) {
        const auto& major = ticks.majors[i];
        EXPECT_TRUE(OnStep(ticks.step, major.stamp)) << major.text;
        EXPECT_GE(major.position, range.min);
        EXPECT_LE(major.position, range.max);
        EXPECT_NEAR(major.position, static_cast<double>(major.stamp - kOrigin) / 1e9, 1e-9 * span.seconds);
        if (i > 0) {
          EXPECT_GT(major.stamp, ticks.majors[i - 1].stamp);
        }
        if (i == 0 && ticks.step.unit == TimeStep::Unit::kNanoseconds && ticks.step.count < 86400 * kSecond) {
          EXPECT_FALSE(major.context.empty()) << "the first label shows the date";
        }
        if (!major.context.empty()) context = major.context;
        EXPECT_EQ(LabelTime(ticks.step, major.text, context), major.stamp) << major.text;
      }
      for (std::size_t i = 0; i < ticks.minors.size(); ++i) {
        EXPECT_GE(ticks.minors[i], range.min);
        EXPECT_LE(ticks.minors[i], range.max);
        if (i > 0) {
          EXPECT_GT(ticks.minors[i], ticks.minors[i - 1]);
        }
      }
      // The step is the finest that fits: the one before it overlaps.
      const auto& steps = graph::TimeSteps();
      const auto chosen = std::find(steps.begin(), steps.end(), ticks.step);
      ASSERT_NE(chosen, steps.end());
      if (chosen != steps.begin()) {
        const TimeTicks finer = graph::TicksForStep(range, *(chosen - 1));
        EXPECT_TRUE(finer.majors.size() < 2 || Overlaps(finer, range, pixels, kPitch));
      }
    }
  }
}

// One day from midnight at 800 px: hours need 48 px, a date 88 px, so
// 3-hour steps (100 px) fit and the date stands under each new day.
TEST(TimeTicks, OneDayReadsAsClockTimesWithTheDateOnEachNewDay) {
  const std::int64_t midnight = 1268524800 * kSecond;  // 2010-03-14
  const TimeRange range{midnight, 0, kDaySeconds};
  const TimeTicks ticks = graph::ChooseTimeTicks(range, 800, graph::FixedPitchWidth(8, 1));
  std::vector<std::string> lines;
  for (const auto& major : ticks.majors) lines.push_back(major.text + "|" + major.context);
  EXPECT_EQ(lines, (std::vector<std::string>{"00:00|2010-03-14", "03:00|", "06:00|", "09:00|", "12:00|", "15:00|",
                                             "18:00|", "21:00|", "00:00|2010-03-15"}));
  // Minor ticks every hour, none on a major: 2 between each pair of majors.
  EXPECT_EQ(ticks.minors.size(), 16u);
}

// A year from 1 January: calendar months, of 28 to 31 days.
TEST(TimeTicks, MonthsAreCalendarMonths) {
  const std::int64_t newYear = 1262304000 * kSecond;  // 2010-01-01
  const TimeRange range{newYear, 0, 365 * kDaySeconds};
  const TimeTicks ticks = graph::ChooseTimeTicks(range, 1000, graph::FixedPitchWidth(8, 1));
  ASSERT_EQ(ticks.majors.size(), 13u);
  EXPECT_EQ(ticks.majors[0].text, "2010-01");
  EXPECT_EQ(ticks.majors[2].text, "2010-03");
  EXPECT_DOUBLE_EQ(ticks.majors[2].position, (31 + 28) * kDaySeconds);
  EXPECT_EQ(ticks.majors[12].text, "2011-01");
}

// Below a second: as many digits as the step has, the minute as context.
TEST(TimeTicks, FractionsShowTheDigitsOfTheStep) {
  const std::int64_t start = 1268546405 * kSecond;  // 2010-03-14 06:00:05
  const TimeRange range{start, 0.2, 0.3};
  const TimeTicks ticks = graph::ChooseTimeTicks(range, 2000, graph::FixedPitchWidth(8, 1));
  ASSERT_EQ(ticks.step, (TimeStep{TimeStep::Unit::kNanoseconds, 10000000}));
  EXPECT_EQ(ticks.majors.front().text, "05.20");
  EXPECT_EQ(ticks.majors.front().context, "2010-03-14 06:00");
  EXPECT_EQ(ticks.majors[5].text, "05.25");
  EXPECT_EQ(ticks.majors[5].context, "");
}

TEST(TimeTicks, NothingForRangesWithoutExtent) {
  const auto width = graph::FixedPitchWidth(8, 1);
  for (const TimeRange range : {TimeRange{0, 1, 1}, TimeRange{0, 2, 1}, TimeRange{0, 0, NAN}, TimeRange{0, -INFINITY, 1}}) {
    const TimeTicks ticks = graph::ChooseTimeTicks(range, 800, width);
    EXPECT_TRUE(ticks.majors.empty() && ticks.minors.empty());
  }
  EXPECT_TRUE(graph::ChooseTimeTicks(TimeRange{0, 0, 1}, 0, width).majors.empty());
}

// The origin only shifts positions: the same minute seen from the epoch and
// from the chart's origin gives the same majors, labels and minor count.
TEST(TimeTicks, TheOriginOnlyShiftsPositions) {
  const double fromEpoch = static_cast<double>(kOrigin / kSecond);  // 05:59:58 on a whole second
  const TimeRange epoch{0, fromEpoch, fromEpoch + 60};
  const TimeRange chart{kOrigin, -0.75, 59.25};
  const auto width = graph::FixedPitchWidth(8, 1);
  const TimeTicks a = graph::ChooseTimeTicks(epoch, 800, width);
  const TimeTicks b = graph::ChooseTimeTicks(chart, 800, width);
  ASSERT_EQ(a.step, b.step);
  ASSERT_EQ(a.majors.size(), b.majors.size());
  ASSERT_FALSE(a.majors.empty());
  for (std::size_t i = 0; i < a.majors.size(); ++i) {
    EXPECT_EQ(a.majors[i].stamp, b.majors[i].stamp);
    EXPECT_EQ(a.majors[i].text + a.majors[i].context, b.majors[i].text + b.majors[i].context);
    EXPECT_DOUBLE_EQ(b.majors[i].position, static_cast<double>(b.majors[i].stamp - kOrigin) / 1e9);
  }
  EXPECT_EQ(a.minors.size(), b.minors.size());
}

}  // namespace
