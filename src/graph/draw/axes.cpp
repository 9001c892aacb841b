// The axes overlay: visible range, grid step, tick and label geometry, and
// the number labels drawn with the segment font.
#include "graph/draw/axes.h"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

#include "graph/draw/log_axis.h"
#include "graph/draw/seglines.h"
#include "graph/draw/time_axis.h"

// Labels show grid positions as accumulated in single precision; evaluating
// in a wider format (x87) would change the digits the user reads.
static_assert(FLT_EVAL_METHOD == 0, "axis arithmetic needs each float operation rounded to single precision");

namespace graph {

namespace {

// Length limits of the list: during the x part, and for the whole list.
constexpr std::size_t kXGuard = 10000;
constexpr std::size_t kWholeGuard = 20000;

constexpr float kGlyphScale = 0.8f;
constexpr float kPitch = 1.1f;

// Truncation toward zero; nothing when q is not finite or |q| >= 2^63.
std::optional<int64_t> Truncate(float q) {
  constexpr float kLimit = 9223372036854775808.0f;
  if (!(std::fabs(q) < kLimit)) return std::nullopt;
  return static_cast<int64_t>(q);
}

// The character code of digitin, (48 + digitin) mod 256 in 0..255.
int32_t DigitCode(int64_t digitin) { return static_cast<int32_t>(((digitin % 256) + 48 + 256) % 256); }

std::span<float> From(std::vector<float>& out, std::size_t begin) { return std::span<float>(out).subspan(begin); }

// Appends a glyph scaled to label units with its cell's left edge at x.
void AppendGlyph(uint16_t mask, float x, std::vector<float>& out) {
  const std::size_t begin = out.size();
  AppendSegments(mask, out);
  XlatScaleInPlace({x, 0, 0}, {kGlyphScale, kGlyphScale, kGlyphScale}, From(out, begin));
}

void AppendSegment(float ax, float ay, float bx, float by, std::vector<float>& out) {
  out.insert(out.end(), {ax, ay, 0.0f, bx, by, 0.0f});
}

// The first major position: the multiple of the step next to min on the
// side of zero. A quotient that cannot be truncated comes from a zero or
// infinite step; starting at 0 then either keeps the loop from running
// (0 times an infinite step is NaN) or leaves it to the length guard.
float StartPosition(float min, float inc) {
  return static_cast<float>(Truncate(min / inc).value_or(0)) * inc;
}

// The characters of a label: '0'..'9', or '_' for a digit whose quotient
// cannot be truncated (drawn as the fallback bar).
struct LabelDigits {
  bool negative = false;
  std::string integer;   // from the units upward
  std::string fraction;  // from the first place on
};

uint16_t GlyphMask(char c) { return c == '_' ? kFallbackMask : char2segs(c); }

char DigitChar(float q) {
  const std::optional<int64_t> whole = Truncate(q);
  return whole ? static_cast<char>('0' + *whole % 10) : '_';
}

// The digits as accumulated in single precision: at most eight integer
// digits, each fraction digit cut from float(10^k) * |num|. Right for
// ordinary ticks; far from zero the products hold only rounding error.
LabelDigits SinglePrecisionDigits(float num) {
  LabelDigits digits;
  digits.negative = num < 0;
  const float m = std::fabs(num);
  for (int64_t i = 1; i < 100000000; i *= 10) {
    digits.integer += DigitChar(m / static_cast<float>(i));
    if (static_cast<float>(10 * i) > m) break;
  }
  // Fraction digits until nothing is left to three further places.
  for (int64_t i = 10; i < 1000000; i *= 10) {
    const float p = static_cast<float>(i) * m;
    digits.fraction += DigitChar(p + 0.00001f);
    const std::optional<int64_t> rest = Truncate(p * 1000 + 0.5f);
    if (rest && *rest % 1000 == 0) break;
  }
  return digits;
}

// |num| in fixed notation, correctly rounded to places fraction digits.
std::string Fixed(float num, int places) {
  // 39 integer digits at most, the point and the places: a float's exact
  // value has at most 149.
  char buffer[200];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(num), std::chars_format::fixed, places);
  return ec == std::errc() ? std::string(buffer, end) : std::string();
}

// |num| in fixed notation, cut after places fraction digits.
std::string Cut(float num, int places) {
  const std::string exact = Fixed(num, 149);
  return exact.substr(0, exact.find('.') + 1 + static_cast<std::size_t>(places));
}

// True when the label reads back as num: it is num rounded to as many
// places as it shows, or num cut there and read as the same float.
bool ReadsBack(const LabelDigits& digits, float num) {
  const std::string text = std::string(digits.integer.rbegin(), digits.integer.rend()) + "." + digits.fraction;
  const int places = static_cast<int>(digits.fraction.size());
  if (text == Fixed(num, places)) return true;
  float read = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), read);
  return ec == std::errc() && end == text.data() + text.size() && read == std::fabs(num) && text == Cut(num, places);
}

// The digits of a finite num's exact value: every integer digit, and
// fraction digits rounded at the first of five places after which nothing
// is left to three further places (at the fifth otherwise, without the
// zeros that rounding leaves at its end).
LabelDigits ExactDigits(float num) {
  constexpr int kMaxPlaces = 5;
  int places = 1;
  while (places < kMaxPlaces && !Fixed(num, places + 3).ends_with("000")) ++places;
  const std::string text = Fixed(num, places);
  const std::size_t point = text.find('.');
  LabelDigits digits;
  digits.negative = num < 0;
  digits.integer.assign(text.rbegin() + static_cast<std::ptrdiff_t>(text.size() - point), text.rend());
  digits.fraction = text.substr(point + 1);
  while (digits.fraction.size() > 1 && digits.fraction.back() == '0') digits.fraction.pop_back();
  return digits;
}

// Draws the label: integer digits from the units leftward a pitch apart,
// the sign before them, the point, the fraction digits after it; then
// shifts it so that the most significant digit starts at -1.1.
void AppendLabel(const LabelDigits& digits, std::vector<float>& out) {
  const std::size_t begin = out.size();
  int64_t digit = 0;
  for (char c : digits.integer) {
    AppendGlyph(GlyphMask(c), -kPitch * static_cast<float>(digit), out);
    digit = digit + 1;
  }
  if (digits.negative) AppendGlyph(kMinusMask, -kPitch * static_cast<float>(digit), out);
  AppendSegment(1.1f, 0, 1.3f, 0, out);
  int64_t fracdigit = 0;
  for (char c : digits.fraction) {
    AppendGlyph(GlyphMask(c), kPitch * static_cast<float>(fracdigit) + 1.5f, out);
    fracdigit = fracdigit + 1;
  }
  XlatScaleInPlace({kPitch * static_cast<float>(digit - 2), 0, 0}, {1, 1, 1}, From(out, begin));
}

// The length of the label drawn from digits, in floats.
std::size_t LabelFloats(const LabelDigits& digits) {
  std::size_t floats = 6;  // the point
  for (const std::string* part : {&digits.integer, &digits.fraction})
    for (char c : *part) floats += segs2lines(GlyphMask(c)).size();
  if (digits.negative) floats += segs2lines(kMinusMask).size();
  return floats;
}

// Appends the label of num (see AppendDigitstring) and returns the length
// its single-precision digits draw.
std::size_t AppendTickLabel(float num, std::vector<float>& out) {
  const LabelDigits single = SinglePrecisionDigits(num);
  AppendLabel(!std::isfinite(num) || ReadsBack(single, num) ? single : ExactDigits(num), out);
  return LabelFloats(single);
}

// The ticks and labels of one axis. Positions run along the axis; the
// cross coordinates say where ticks and labels stand across it.
struct AxisPlan {
  bool horizontal;  // the x axis: ticks are vertical segments
  float start, inc, end;
  float majorlow, majorhigh;
  float minorlow, minorhigh;
  float labelacross;
  Triple labelscale;
  std::size_t guard;
};

// Where the minor ticks of the step below i begin: one step below i, or,
// when that lies beyond the lowest float, at the first of them within it.
float FirstMinor(float i, float inc, float minorstep) {
  const float below = i - inc;
  if (!std::isinf(below) || !std::isfinite(i)) return below;
  const double exact = double(i) - double(inc);
  return float(exact + double(minorstep) * std::ceil((-double(FLT_MAX) - exact) / double(minorstep)));
}

void AppendTick(const AxisPlan& plan, float along, float low, float high, std::vector<float>& out) {
  if (plan.horizontal)
    AppendSegment(along, low, along, high, out);
  else
    AppendSegment(low, along, high, along, out);
}

// What the length guard counts: the list with each label at most at the
// length of its single-precision digits. The guard stops steps that do not
// advance; the exact labels of far ticks are longer, and must not trip it
// sooner than their single-precision digits did.
struct GuardCount {
  std::size_t uncounted = 0;  // label floats drawn past those lengths

  bool Tripped(const std::vector<float>& out, std::size_t guard) const { return out.size() - uncounted > guard; }
};

// Major ticks with labels, each followed by the minor ticks of the step
// below it. Positions are reached by repeated addition on purpose: labels
// show them as accumulated. Returns how often the guard tripped: once in
// the minor loop and once after it, or once after it alone.
int AppendAxis(const AxisPlan& plan, GuardCount& count, std::vector<float>& out) {
  int trips = 0;
  const float minorstep = plan.inc / 10;
  for (float i = plan.start; i < plan.end; i = i + plan.inc) {
    AppendTick(plan, i, plan.majorlow, plan.majorhigh, out);
    const std::size_t label = out.size();
    const std::size_t single = AppendTickLabel(i, out);
    count.uncounted += out.size() - label - std::min(out.size() - label, single);
    const Triple anchor = plan.horizontal ? Triple{i, plan.labelacross, 0} : Triple{plan.labelacross, i, 0};
    XlatScaleInPlace(anchor, plan.labelscale, From(out, label));
    for (float j = FirstMinor(i, plan.inc, minorstep); j < i; j = j + minorstep) {
      AppendTick(plan, j, plan.minorlow, plan.minorhigh, out);
      if (count.Tripped(out, plan.guard)) {
        ++trips;
        break;
      }
    }
    if (count.Tripped(out, plan.guard)) return trips + 1;
  }
  return trips;
}

// A logarithmic axis in the plan's place: its ticks are few enough by
// construction that no guard is needed, and the guard of a linear axis
// beside it does not count them.
int AppendLogTicks(float min, float max, const AxisPlan& plan, GuardCount& count, std::vector<float>& out) {
  const std::size_t begin = out.size();
  AppendLogAxis(min, max,
                {plan.horizontal, plan.majorlow, plan.majorhigh, plan.minorlow, plan.minorhigh, plan.labelacross,
                 plan.labelscale},
                out);
  count.uncounted += out.size() - begin;
  return 0;
}

// A time axis in the plan's place: its labels are chosen not to overlap,
// which bounds its ticks, and the guard of a linear axis beside it does not
// count them.
int AppendTimeTicks(int64_t origin, float min, float max, const AxisPlan& plan, GuardCount& count,
                    std::vector<float>& out) {
  const std::size_t begin = out.size();
  AppendTimeAxis(origin, min, max,
                 {plan.horizontal, plan.majorlow, plan.majorhigh, plan.minorlow, plan.minorhigh, plan.labelacross,
                  plan.labelscale},
                 out);
  count.uncounted += out.size() - begin;
  return 0;
}

}  // namespace

int Axis2D::Lines(std::vector<float>& out) const {
  out.clear();
  const float vsx = (maxx - minx) / 10 * 4;
  const float vsy = (maxy - miny) / 10 * 4;
  const Triple labelscale{vsx / 40, vsy / 40, 1};

  AppendSegment(minx, miny, maxx, miny, out);
  const float incx = gridstep(maxx - minx);
  GuardCount count;
  const AxisPlan xplan{.horizontal = true,
              .start = StartPosition(minx, incx),
              .inc = incx,
              .end = (incx + incx) + maxx,
              .majorlow = miny - vsy / 20,
              .majorhigh = miny + vsy / 20,
              .minorlow = miny - vsy / 40,
              .minorhigh = miny + vsy / 40,
              .labelacross = miny + vsy / 20 + vsy / 100,
              .labelscale = labelscale,
              .guard = kXGuard};
  int trips = logx    ? AppendLogTicks(minx, maxx, xplan, count, out)
              : timex ? AppendTimeTicks(*timex, minx, maxx, xplan, count, out)
                      : AppendAxis(xplan, count, out);

  // The y axis is drawn even when the x part was cut short.
  const float incy = gridstep(maxy - miny);
  const float starty = StartPosition(miny, incy);
  AppendSegment(minx, miny, minx, maxy, out);
  const AxisPlan yplan{.horizontal = false,
              .start = starty,
              .inc = incy,
              .end = (incy + incy) + maxy,
              .majorlow = minx - vsx / 20,
              .majorhigh = minx + vsx / 20,
              .minorlow = minx - vsx / 40,
              .minorhigh = minx + vsx / 40,
              .labelacross = minx + 2 * vsx / 20 + vsx / 100,
              .labelscale = labelscale,
              .guard = kWholeGuard};
  trips += logy    ? AppendLogTicks(miny, maxy, yplan, count, out)
           : timey ? AppendTimeTicks(*timey, miny, maxy, yplan, count, out)
                   : AppendAxis(yplan, count, out);
  return trips;
}

std::vector<float> Axis2D::Lines() const {
  std::vector<float> out;
  (void)Lines(out);
  return out;
}

Axis2D Axes(const ChartView& view) {
  const Vec3 bottomleft = view.Clip2Chart(-1, -1, 0);
  const Vec3 bottomright = view.Clip2Chart(1, -1, 0);
  const Vec3 topleft = view.Clip2Chart(-1, 1, 0);
  float minx = bottomleft.x;
  float maxx = bottomright.x;
  if (minx > maxx) std::swap(minx, maxx);
  float ylevel = bottomleft.y;
  if (ylevel > bottomright.y) ylevel = bottomright.y;
  return {minx, maxx, ylevel, topleft.y};
}

void AppendDigitstring(float num, std::vector<float>& out) { (void)AppendTickLabel(num, out); }

std::vector<float> digitstring(float num) {
  std::vector<float> out;
  AppendDigitstring(num, out);
  return out;
}

std::vector<float> digitlines(int64_t digitin) { return char2lines(DigitCode(digitin)); }

std::vector<float> xlatscale(const Triple& translate, const Triple& scale, const std::vector<float>& in) {
  std::vector<float> out = in;
  XlatScaleInPlace(translate, scale, out);
  return out;
}

void XlatScaleInPlace(const Triple& translate, const Triple& scale, std::span<float> values) {
  for (std::size_t k = 0; k < values.size(); ++k) values[k] = values[k] * scale[k % 3] + translate[k % 3];
}

float order(float num) {
  float rv = 1;
  if (num < 1) {
    for (int step = 0; step < 100; ++step) {
      rv = rv / 10;
      if (num > rv) {
        rv = rv * 10;
        break;
      }
    }
  } else {
    for (int step = 0; step < 100; ++step) {
      if (rv > num) break;
      rv = rv * 10;
    }
  }
  return rv;
}

float gridstep(float range) {
  float inc = order(range) / 10;
  if (inc / range > 0.5f) inc = inc * 0.5f;
  return inc;
}

}  // namespace graph
