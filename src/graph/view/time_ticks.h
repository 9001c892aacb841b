// Ticks and labels of a time axis: major ticks on calendar steps in UTC,
// chosen from the visible range and the window's width so that no two
// labels overlap, minor ticks between them, and each major's label text.
// Pure logic, no GL.
//
// Steps, finest first: 1, 2 and 5 times a power of ten nanoseconds up to
// 500 ms; 1, 2, 5, 10, 15, 30 s; 1, 2, 5, 10, 15, 30 min; 1, 3, 6, 12 h;
// 1, 2, 7 days; 1, 3, 6 months; 1, 2, 5, 10, 20, 50, 100, 200, 500 years.
// A major stands on a whole step in UTC: steps up to 2 days on whole
// multiples of the step since 1970-01-01 00:00 (so hours on midnight's
// grid), 7 days on Mondays at 00:00, n months on the first of months whose
// number less one is a multiple of n (1 Jan, 1 Apr, 1 Jul, 1 Oct for 3),
// n years on 1 January of years that are multiples of n. Months and years
// are calendar months and years, of the lengths they have.
//
// Labels have a first line, which names what the step needs, and a second
// line, the context, which the first line leaves out:
//   step           first line   context
//   years          2010         none
//   months         2010-03      none
//   days           2010-03-14   none
//   1 min - 12 h   06:00        2010-03-14
//   1 s - 30 s     06:00:05     2010-03-14
//   below 1 s      05.250       2010-03-14 06:00
// Below a second the first line is the second of the minute and as many
// fraction digits as the step has (05.2 for 100 ms, 05.000000001 for 1 ns).
// The context stands under the first major in the range and under every
// major whose context differs from the previous major's (the first label of
// each new day, or of each new minute below a second); on the other majors
// it is empty. A label starts at its tick and runs right, as the axes'
// number labels do, and needs the wider of its two lines.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace graph {

// A calendar step between ticks.
struct TimeStep {
  enum class Unit { kNanoseconds, kMonths, kYears };
  Unit unit = Unit::kNanoseconds;
  std::int64_t count = 1;  // nanoseconds, months or years per step

  bool operator==(const TimeStep&) const = default;
};

// The steps that majors take, finest first, as listed above.
const std::vector<TimeStep>& TimeSteps();

// The visible range of a time axis: min..max in seconds from origin, a time
// in nanoseconds since 1970-01-01 00:00 UTC (the chart's origin).
struct TimeRange {
  std::int64_t origin = 0;
  double min = 0;
  double max = 0;
};

// One major tick.
struct TimeTick {
  std::int64_t stamp = 0;  // its time, nanoseconds since the epoch
  double position = 0;     // its time in seconds from the range's origin
  std::string text;        // the first line of its label
  std::string context;     // the second line, empty where not shown
};

// The ticks of one axis, ordered by time, all within the range (ends
// included).
struct TimeTicks {
  TimeStep step;
  std::vector<TimeTick> majors;
  std::vector<double> minors;  // seconds from the origin, none on a major
};

// The width in pixels that a line of label text needs, its gap to the next
// label included. Widths under 1 pixel count as 1.
using LabelWidth = std::function<double(std::string_view text)>;

// The width of text in a font of fixed pitch (pixels per character), with
// gap characters' room after it.
LabelWidth FixedPitchWidth(double pitch, double gap);

// The majors of step within range, with their labels, and the minor ticks
// of the step's subdivision between them (none below 1 ns). At most 100000
// majors and as many minors are made; a range that holds more steps is cut
// there. Nothing for a range that is not finite or not increasing.
TimeTicks TicksForStep(const TimeRange& range, const TimeStep& step);

// Whether no label of ticks reaches the next major when range spans pixels:
// every major lies at least its label's width right of the one before.
bool LabelsFit(const TimeTicks& ticks, const TimeRange& range, double pixels, const LabelWidth& width);

// The ticks of the finest step whose labels fit (LabelsFit) when range is
// shown across pixels; minor ticks are left out when they would stand less
// than 2 pixels apart. The coarsest step's when none fits. Nothing (no
// majors or minors) for a range that is not finite or not increasing, or a
// width that is not positive.
TimeTicks ChooseTimeTicks(const TimeRange& range, double pixels, const LabelWidth& width);

}  // namespace graph
