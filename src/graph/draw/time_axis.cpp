// A time axis: which axes show times, their ticks, and the ticks and labels
// as line segments.
#include "graph/draw/time_axis.h"

#include <cstddef>
#include <span>

#include "graph/draw/axes.h"

namespace graph {

namespace {

// The range is measured in this many steps; a label unit is one hundredth
// of it (Axis2D::Lines), two steps. Minor ticks stand at least two steps,
// a label unit, apart, as the number grid's minor ticks at their densest.
constexpr double kSteps = 200;
constexpr double kPitch = 1.1;  // label units from one glyph to the next
// A y label's height: the glyph and a gap, as on log axes.
constexpr double kLabelHeight = 1.6 + 0.6;
// An x label's context stands this many label units above its first line.
constexpr float kContextRaise = 1.6f + 0.6f;

// Whether every visible plot's channel k names a time series, and one does.
bool AllTimes(const Chart& chart, std::size_t k) {
  bool any = false;
  for (const Plot& plot : chart.Plots) {
    if (plot.Hide) continue;
    if (k >= plot.Values.size() || !chart.Times.Holds(plot.Values[k])) return false;
    any = true;
  }
  return any;
}

void AppendTick(const TickGeometry& geometry, float along, float low, float high, std::vector<float>& out) {
  if (geometry.horizontal)
    out.insert(out.end(), {along, low, 0.0f, along, high, 0.0f});
  else
    out.insert(out.end(), {low, along, 0.0f, high, along, 0.0f});
}

// Appends text in label units raised by raise, then places it at the tick.
void AppendLine(const std::string& text, float raise, const Triple& anchor, const Triple& scale,
                std::vector<float>& out) {
  const std::size_t begin = out.size();
  AppendLogLabel(text, out);
  XlatScaleInPlace({0, raise, 0}, {1, 1, 1}, std::span<float>(out).subspan(begin));
  XlatScaleInPlace(anchor, scale, std::span<float>(out).subspan(begin));
}

}  // namespace

TimeAxes TimeAxesOf(const Chart& chart) {
  TimeAxes axes;
  if (chart.Times.names.empty()) return axes;
  if (AllTimes(chart, 0)) axes.x = chart.Times.origin;
  if (AllTimes(chart, 1)) axes.y = chart.Times.origin;
  return axes;
}

TimeTicks TimeAxisTicks(std::int64_t origin, float min, float max, const TickGeometry& geometry) {
  const double range = double(max) - double(min);
  const TimeRange times{origin, double(min), double(max)};
  if (geometry.horizontal) {
    const double unit = double(geometry.labelscale[0]) / range * kSteps;
    return ChooseTimeTicks(times, kSteps, FixedPitchWidth(kPitch * unit, 1));
  }
  const double height = kLabelHeight * double(geometry.labelscale[1]) / range * kSteps;
  return ChooseTimeTicks(times, kSteps, [height](std::string_view) { return height; });
}

void AppendTimeAxis(std::int64_t origin, float min, float max, const TickGeometry& geometry, std::vector<float>& out) {
  const TimeTicks ticks = TimeAxisTicks(origin, min, max, geometry);
  for (const TimeTick& major : ticks.majors) {
    const float along = float(major.position);
    AppendTick(geometry, along, geometry.majorlow, geometry.majorhigh, out);
    const Triple anchor =
        geometry.horizontal ? Triple{along, geometry.labelacross, 0} : Triple{geometry.labelacross, along, 0};
    if (!geometry.horizontal) {
      AppendLine(major.context.empty() ? major.text : major.text + " " + major.context, 0, anchor,
                 geometry.labelscale, out);
      continue;
    }
    AppendLine(major.text, 0, anchor, geometry.labelscale, out);
    if (!major.context.empty()) AppendLine(major.context, kContextRaise, anchor, geometry.labelscale, out);
  }
  for (const double minor : ticks.minors)
    AppendTick(geometry, float(minor), geometry.minorlow, geometry.minorhigh, out);
}

}  // namespace graph
