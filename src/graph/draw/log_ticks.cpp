// Ticks of a logarithmic axis: the candidate tick sets from dense to
// sparse, the first whose labels leave room for each other, and the labels.
#include "graph/draw/log_ticks.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>

namespace graph {

namespace {

// Ranges wider or farther out than this have no ticks: decade numbers
// would no longer be exact.
constexpr double kFarthest = 1e12;
// A tick set with more majors than this cannot leave room for its labels
// (a label is at least a glyph wide); it is not even built.
constexpr double kMostMajors = 400;
// Label units left free between two labels side by side.
constexpr double kLabelGap = 0.7;

// The 1-2-5 steps: step n is {1, 2, 5}[n mod 3] times 10^(n div 3).
struct Step {
  int64_t mantissa;
  int64_t exponent;
  double Value() const { return double(mantissa) * std::pow(10.0, exponent); }
};

Step StepAt(int n) {
  static constexpr int64_t kMantissas[] = {1, 2, 5};
  const int64_t decade = n >= 0 ? n / 3 : -((-n + 2) / 3);
  return {kMantissas[n - 3 * decade], decade};
}

struct TickSet {
  std::vector<LogTick> ticks;
  int majors = 0;
};

void AddMajor(TickSet& set, double position, int64_t mantissa, int64_t exponent) {
  set.ticks.push_back({position, true, LogLabel(mantissa, exponent)});
  ++set.majors;
}

// True when every label leaves room before the next major tick.
bool LabelsFit(const TickSet& set, const LabelRoom& room) {
  const LogTick* previous = nullptr;
  for (const LogTick& tick : set.ticks) {
    if (!tick.major) continue;
    if (previous && tick.position - previous->position < room.Along(previous->label)) return false;
    previous = &tick;
  }
  return true;
}

// Majors at the given mantissas of every decade, minors at the others of
// 1..9 (none when minors is false).
TickSet PerDecade(double low, double high, const std::vector<int64_t>& mantissas, bool minors) {
  TickSet set;
  for (double decade = std::floor(low); decade <= std::ceil(high); ++decade) {
    for (int64_t m = 1; m <= 9; ++m) {
      const double position = decade + std::log10(double(m));
      if (position < low || position > high) continue;
      const bool major = std::find(mantissas.begin(), mantissas.end(), m) != mantissas.end();
      if (major)
        AddMajor(set, position, m, int64_t(decade));
      else if (minors)
        set.ticks.push_back({position, false, {}});
    }
  }
  return set;
}

// Majors every step decades, minors every minorstep decades between.
TickSet EveryDecades(double low, double high, double step, double minorstep) {
  TickSet set;
  for (double decade = std::ceil(low / minorstep) * minorstep; decade <= high; decade += minorstep) {
    if (std::fmod(decade, step) == 0)
      AddMajor(set, decade, 1, int64_t(decade));
    else
      set.ticks.push_back({decade, false, {}});
  }
  return set;
}

// Majors at multiples of step of the values 10^low..10^high, minors at a
// tenth of it; values are counted in units of 10^base, in which the range
// is a..b.
TickSet ValueSteps(double a, double b, int64_t base, Step step) {
  TickSet set;
  Step minor = step;
  minor.exponent -= 1;
  const double unit = minor.Value();
  for (double k = std::ceil(a / unit); k * unit <= b; ++k) {
    const double value = k * unit;
    if (value < a) continue;
    const double position = std::log10(value) + double(base);
    const int64_t multiple = int64_t(k);
    if (multiple % 10 == 0)
      AddMajor(set, position, multiple / 10 * step.mantissa, step.exponent + base);
    else
      set.ticks.push_back({position, false, {}});
  }
  return set;
}

// The first tick set from dense to sparse with room for its labels, or
// the first with fewer than two majors (which cannot crowd each other).
std::vector<LogTick> FirstFitting(const std::function<std::optional<TickSet>(int)>& level, const LabelRoom& room,
                                  int levels) {
  for (int n = 0; n < levels; ++n) {
    std::optional<TickSet> set = level(n);
    if (!set) continue;
    if (set->majors < 2 || LabelsFit(*set, room)) return std::move(set->ticks);
  }
  return {};
}

// A fraction of a decade: steps of the values themselves.
std::vector<LogTick> WithinDecade(double low, double high, const LabelRoom& room) {
  const double floor = std::floor(low);
  const int64_t base = int64_t(floor);
  const double a = std::pow(10.0, low - floor), b = std::pow(10.0, high - floor);
  // The finest step that gives at most about ten majors.
  int first = -3 * 20;
  while (StepAt(first).Value() * 10 < b - a) ++first;
  return FirstFitting(
      [&](int n) -> std::optional<TickSet> {
        const Step step = StepAt(first + n);
        // Past 1e14 steps in 10^base the multiples of a tenth of the step
        // would no longer be exact doubles (nor readable labels).
        if (b / step.Value() > 1e14) return std::nullopt;
        return ValueSteps(a, b, base, step);
      },
      room, 3 * 20);
}

}  // namespace

double LabelRoom::Along(const std::string& label) const {
  return perChar * (LogLabelWidth(label) + kLabelGap) + fixed;
}

double LogLabelWidth(const std::string& label) {
  double width = 0;
  for (char c : label) width += c == '.' ? 0.4 : 1.1;
  return label.empty() ? 0 : width - 0.3;
}

std::string LogLabel(int64_t mantissa, int64_t exponent) {
  while (mantissa >= 10 && mantissa % 10 == 0) {
    mantissa /= 10;
    ++exponent;
  }
  const std::string digits = std::to_string(mantissa);
  const int64_t count = int64_t(digits.size());
  const int64_t magnitude = exponent + count - 1;
  if (magnitude < -2 || magnitude > 3) {
    std::string text = digits.substr(0, 1);
    if (count > 1) text += "." + digits.substr(1);
    return text + "E" + std::to_string(magnitude);
  }
  if (exponent >= 0) return digits + std::string(size_t(exponent), '0');
  const int64_t whole = count + exponent;  // digits before the point
  if (whole > 0) return digits.substr(0, size_t(whole)) + "." + digits.substr(size_t(whole));
  return "0." + std::string(size_t(-whole), '0') + digits;
}

std::vector<LogTick> LogTicks(double low, double high, const LabelRoom& room) {
  if (!std::isfinite(low) || !std::isfinite(high) || !(low < high)) return {};
  if (std::fabs(low) > kFarthest || std::fabs(high) > kFarthest) return {};
  if (std::ceil(high) - std::floor(low) <= kMostMajors) {
    TickSet dense = PerDecade(low, high, {1, 2, 5}, true);
    if (dense.majors < 2) return WithinDecade(low, high, room);
    if (LabelsFit(dense, room)) return std::move(dense.ticks);
    TickSet each = PerDecade(low, high, {1}, true);
    if (each.majors < 2 || LabelsFit(each, room)) return std::move(each.ticks);
  }
  // Every 2, 5, 10, 20, 50 … decades, from the first step that can fit.
  return FirstFitting(
      [&](int n) -> std::optional<TickSet> {
        const double step = StepAt(n + 1).Value();
        if ((high - low) / step > kMostMajors) return std::nullopt;
        return EveryDecades(low, high, step, step <= 10 ? 1 : step / 10);
      },
      room, 3 * 13);
}

}  // namespace graph
