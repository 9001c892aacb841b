// A time axis drawn into the axes' line list: when every visible plot's X
// (or Y) series holds times (Chart::Times), that axis's majors fall on the
// calendar steps of time_ticks.h instead of the number grid, with minor
// ticks between them and labels in the segment font, sized and placed as
// the number labels are. Pure logic, no GL.
//
// An x label's first line stands where a number label would, its first
// glyph starting 1.1 label units before the tick; the context (the date of
// the first label of each new day, or month) is a second line above it,
// starting at the same place. A y label stands on its tick and carries the
// context on the same line, after a blank. Majors are chosen so that no two
// labels overlap: label widths are counted in the axes' label units, one
// hundredth of the visible range, so the choice does not depend on the
// window's size, as the number grid's does not.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "graph/draw/chart.h"
#include "graph/draw/log_axis.h"
#include "graph/view/time_ticks.h"

namespace graph {

// The origins of the axes that show times: x when every visible plot's X
// series is a time series, y likewise for Y; nothing for an axis over
// numbers, or when no plot is visible.
struct TimeAxes {
  std::optional<std::int64_t> x, y;
};
TimeAxes TimeAxesOf(const Chart& chart);

// The ticks of the visible range min..max (seconds from origin) along the
// axis that geometry describes: ChooseTimeTicks with the widths its labels
// take there (x: their glyphs and the gap of one glyph; y: a glyph's height
// and a gap, whatever the text).
TimeTicks TimeAxisTicks(std::int64_t origin, float min, float max, const TickGeometry& geometry);

// Appends the ticks and labels of TimeAxisTicks along the axis (the base
// line is the caller's): each major tick followed by its label, then the
// minor ticks. Nothing for a range that gives no ticks.
void AppendTimeAxis(std::int64_t origin, float min, float max, const TickGeometry& geometry, std::vector<float>& out);

}  // namespace graph
