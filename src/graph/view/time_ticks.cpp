// Ticks and labels of a time axis. Positions are found in integer
// nanoseconds on the UTC calendar and only turned into seconds from the
// origin at the end, so a major is a whole step however far the origin lies
// from it. Sums are taken in 128 bits and clamped to the 64-bit range.
#include "graph/view/time_ticks.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>
#include <utility>

#include "graph/data/time_stamp.h"

namespace graph {

namespace {

__extension__ typedef __int128 Wide;

using Unit = TimeStep::Unit;

constexpr std::int64_t kSecond = 1000000000;
constexpr std::int64_t kMinute = 60 * kSecond;
constexpr std::int64_t kHour = 60 * kMinute;
constexpr std::int64_t kDay = 24 * kHour;
// 1970-01-05, the first Monday after the epoch: where weeks start.
constexpr std::int64_t kFirstMonday = 4 * kDay;
constexpr std::size_t kMaxTicks = 100000;
// Minor ticks closer than this many pixels are left out.
constexpr double kMinorSpacing = 2;

// A major step and the step of its minor ticks (count 0: none).
struct StepPair {
  TimeStep major;
  TimeStep minor;
};

TimeStep Nanos(std::int64_t count) { return {Unit::kNanoseconds, count}; }
TimeStep Months(std::int64_t count) { return {Unit::kMonths, count}; }
TimeStep Years(std::int64_t count) { return {Unit::kYears, count}; }

const std::vector<StepPair>& StepTable() {
  static const std::vector<StepPair> table = [] {
    std::vector<StepPair> steps;
    for (std::int64_t power = 1; power <= 100000000; power *= 10) {
      steps.push_back({Nanos(power), Nanos(power / 10)});
      steps.push_back({Nanos(2 * power), Nanos(power >= 10 ? power / 2 : power)});
      steps.push_back({Nanos(5 * power), Nanos(power)});
    }
    const std::vector<StepPair> calendar = {
        {Nanos(kSecond), Nanos(kSecond / 10)},     {Nanos(2 * kSecond), Nanos(kSecond / 2)},
        {Nanos(5 * kSecond), Nanos(kSecond)},      {Nanos(10 * kSecond), Nanos(kSecond)},
        {Nanos(15 * kSecond), Nanos(5 * kSecond)}, {Nanos(30 * kSecond), Nanos(5 * kSecond)},
        {Nanos(kMinute), Nanos(10 * kSecond)},     {Nanos(2 * kMinute), Nanos(30 * kSecond)},
        {Nanos(5 * kMinute), Nanos(kMinute)},      {Nanos(10 * kMinute), Nanos(kMinute)},
        {Nanos(15 * kMinute), Nanos(5 * kMinute)}, {Nanos(30 * kMinute), Nanos(5 * kMinute)},
        {Nanos(kHour), Nanos(15 * kMinute)},       {Nanos(3 * kHour), Nanos(kHour)},
        {Nanos(6 * kHour), Nanos(kHour)},          {Nanos(12 * kHour), Nanos(kHour)},
        {Nanos(kDay), Nanos(6 * kHour)},           {Nanos(2 * kDay), Nanos(kDay)},
        {Nanos(7 * kDay), Nanos(kDay)},            {Months(1), Nanos(kDay)},
        {Months(3), Months(1)},                    {Months(6), Months(1)},
        {Years(1), Months(3)},                     {Years(2), Years(1)},
        {Years(5), Years(1)},                      {Years(10), Years(1)},
        {Years(20), Years(5)},                     {Years(50), Years(10)},
        {Years(100), Years(10)},                   {Years(200), Years(50)},
        {Years(500), Years(100)}};
    steps.insert(steps.end(), calendar.begin(), calendar.end());
    return steps;
  }();
  return table;
}

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  const std::int64_t q = a / b;
  return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

std::int64_t FloorMod(std::int64_t a, std::int64_t b) { return a - FloorDiv(a, b) * b; }

std::int64_t Clamp64(Wide value) {
  return static_cast<std::int64_t>(std::clamp<Wide>(value, std::numeric_limits<std::int64_t>::min(),
                                                    std::numeric_limits<std::int64_t>::max()));
}

// Seconds as nanoseconds, rounded up or down to a whole one; values beyond
// 64 bits are held at 1e20, which lies beyond every time.
Wide SecondsToNanos(double seconds, bool up) {
  const double nanos = std::clamp(seconds * 1e9, -1e20, 1e20);
  return static_cast<Wide>(up ? std::ceil(nanos) : std::floor(nanos));
}

// The range's ends as times; nothing for a range that is not finite or not
// increasing.
std::optional<std::pair<std::int64_t, std::int64_t>> Bounds(const TimeRange& range) {
  if (!std::isfinite(range.min) || !std::isfinite(range.max) || !(range.min < range.max)) return std::nullopt;
  return std::pair{Clamp64(range.origin + SecondsToNanos(range.min, true)),
                   Clamp64(range.origin + SecondsToNanos(range.max, false))};
}

double SecondsFromOrigin(std::int64_t stamp, std::int64_t origin) {
  return static_cast<double>(static_cast<Wide>(stamp) - origin) / 1e9;
}

// The start of month or year number index (months counted from year 0).
std::optional<std::int64_t> CalendarStart(Unit unit, std::int64_t index) {
  if (unit == Unit::kMonths) {
    return StampFromCivil(CivilTime{FloorDiv(index, 12), static_cast<int>(FloorMod(index, 12)) + 1, 1});
  }
  return StampFromCivil(CivilTime{index, 1, 1});
}

// Every whole step of step from lo to hi, ends included, at most kMaxTicks.
std::vector<std::int64_t> StepTimes(const TimeStep& step, std::int64_t lo, std::int64_t hi) {
  std::vector<std::int64_t> times;
  if (step.count <= 0 || lo > hi) return times;
  if (step.unit == Unit::kNanoseconds) {
    const Wide anchor = step.count == 7 * kDay ? kFirstMonday : 0;
    const Wide offset = static_cast<Wide>(lo) - anchor;
    Wide steps = offset / step.count;
    if (offset % step.count > 0) ++steps;
    for (Wide time = anchor + steps * step.count; time <= hi && times.size() < kMaxTicks; time += step.count) {
      times.push_back(static_cast<std::int64_t>(time));
    }
    return times;
  }
  const CivilTime start = CivilFromStamp(lo);
  std::int64_t index = step.unit == Unit::kMonths ? start.year * 12 + (start.month - 1) : start.year;
  const std::optional<std::int64_t> first = CalendarStart(step.unit, index);
  if (!first || *first < lo) ++index;
  index += FloorMod(-index, step.count);
  for (; times.size() < kMaxTicks; index += step.count) {
    const std::optional<std::int64_t> time = CalendarStart(step.unit, index);
    if (!time || *time > hi) break;
    times.push_back(*time);
  }
  return times;
}

std::string Format(const char* format, std::int64_t a, int b = 0, int c = 0) {
  char text[64];
  std::snprintf(text, sizeof text, format, static_cast<long long>(a), b, c);
  return text;
}

std::string DateText(const CivilTime& civil) { return Format("%04lld-%02d-%02d", civil.year, civil.month, civil.day); }

std::string ClockText(const CivilTime& civil) { return Format("%02lld:%02d", civil.hour, civil.minute); }

// The number of fraction digits a step below a second needs.
int FractionDigits(std::int64_t count) {
  int digits = 9;
  for (; count % 10 == 0 && digits > 0; count /= 10) --digits;
  return digits;
}

// The two lines of the label of a major at time of step.
std::pair<std::string, std::string> Label(const TimeStep& step, std::int64_t time) {
  const CivilTime civil = CivilFromStamp(time);
  if (step.unit == Unit::kYears) return {Format("%04lld", civil.year), ""};
  if (step.unit == Unit::kMonths) return {Format("%04lld-%02d", civil.year, civil.month), ""};
  if (step.count >= kDay) return {DateText(civil), ""};
  if (step.count >= kMinute) return {ClockText(civil), DateText(civil)};
  if (step.count >= kSecond) return {ClockText(civil) + Format(":%02lld", civil.second), DateText(civil)};
  const std::string fraction = Format("%09lld", civil.nanosecond);
  return {Format("%02lld.", civil.second) + fraction.substr(0, FractionDigits(step.count)),
          DateText(civil) + " " + ClockText(civil)};
}

// A label of the kind step makes, for its width.
std::string SampleText(const TimeStep& step) { return Label(step, 0).first; }

// The shortest and longest length of a step in nanoseconds.
std::pair<double, double> StepLengths(const TimeStep& step) {
  const double count = static_cast<double>(step.count);
  const double day = static_cast<double>(kDay);
  switch (step.unit) {
    case Unit::kMonths: return {count * 28 * day, count * 31 * day};
    case Unit::kYears: return {count * 365 * day, count * 366 * day};
    default: return {count, count};
  }
}

const TimeStep* MinorOf(const TimeStep& major) {
  for (const StepPair& pair : StepTable()) {
    if (pair.major == major) return &pair.minor;
  }
  return nullptr;
}

double Needed(const LabelWidth& width, const std::string& text) { return std::max(1.0, width(text)); }

}  // namespace

const std::vector<TimeStep>& TimeSteps() {
  static const std::vector<TimeStep> steps = [] {
    std::vector<TimeStep> majors;
    for (const StepPair& pair : StepTable()) majors.push_back(pair.major);
    return majors;
  }();
  return steps;
}

LabelWidth FixedPitchWidth(double pitch, double gap) {
  return [pitch, gap](std::string_view text) { return (static_cast<double>(text.size()) + gap) * pitch; };
}

TimeTicks TicksForStep(const TimeRange& range, const TimeStep& step) {
  TimeTicks ticks;
  ticks.step = step;
  const auto bounds = Bounds(range);
  if (!bounds) return ticks;
  const auto [lo, hi] = *bounds;
  const auto inside = [&](double position) { return position >= range.min && position <= range.max; };
  std::string previous;
  for (const std::int64_t time : StepTimes(step, lo, hi)) {
    const double position = SecondsFromOrigin(time, range.origin);
    if (!inside(position)) continue;
    auto [text, context] = Label(step, time);
    const bool shown = ticks.majors.empty() || context != previous;
    previous = context;
    ticks.majors.push_back({time, position, std::move(text), shown ? previous : std::string()});
  }
  const TimeStep* minor = MinorOf(step);
  if (minor == nullptr) return ticks;
  std::size_t next = 0;  // the first major not before the minor in hand
  for (const std::int64_t time : StepTimes(*minor, lo, hi)) {
    while (next < ticks.majors.size() && ticks.majors[next].stamp < time) ++next;
    if (next < ticks.majors.size() && ticks.majors[next].stamp == time) continue;
    const double position = SecondsFromOrigin(time, range.origin);
    if (inside(position)) ticks.minors.push_back(position);
  }
  return ticks;
}

bool LabelsFit(const TimeTicks& ticks, const TimeRange& range, double pixels, const LabelWidth& width) {
  const double scale = pixels / (range.max - range.min);
  for (std::size_t i = 1; i < ticks.majors.size(); ++i) {
    const TimeTick& before = ticks.majors[i - 1];
    double needed = Needed(width, before.text);
    if (!before.context.empty()) needed = std::max(needed, Needed(width, before.context));
    if ((ticks.majors[i].position - before.position) * scale < needed) return false;
  }
  return true;
}

TimeTicks ChooseTimeTicks(const TimeRange& range, double pixels, const LabelWidth& width) {
  if (!Bounds(range) || !(pixels > 0) || !std::isfinite(pixels)) return {};
  const double span = (range.max - range.min) * 1e9;
  const std::vector<StepPair>& table = StepTable();
  const StepPair* chosen = &table.back();
  TimeTicks ticks;
  for (const StepPair& pair : table) {
    const auto [shortest, longest] = StepLengths(pair.major);
    // Labels need a pixel each: more steps than pixels cannot fit.
    if (span / shortest > pixels + 1) continue;
    // Where two majors surely stand, labels narrower than the longest step cannot fit.
    if (span >= 2 * longest && longest / span * pixels < Needed(width, SampleText(pair.major))) continue;
    ticks = TicksForStep(range, pair.major);
    if (LabelsFit(ticks, range, pixels, width)) {
      chosen = &pair;
      break;
    }
  }
  if (chosen == &table.back()) ticks = TicksForStep(range, chosen->major);
  if (chosen->minor.count == 0 || StepLengths(chosen->minor).first / span * pixels < kMinorSpacing) {
    ticks.minors.clear();
  }
  return ticks;
}

}  // namespace graph
