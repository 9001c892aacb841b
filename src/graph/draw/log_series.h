// Log axes as the plots see them: on a logarithmic axis a plot draws, in
// place of the series its channel names, a copy holding log10 of each
// value (NaN, a missing value, for values not above 0). The copy is made
// once per series, the first time an axis that reads it becomes
// logarithmic, kept for the run (toggling back and forth makes no second
// one), and extended when a followed series grows. The chart's series stay
// as loaded: picks, the readout and everything that reads values read
// them, not the copies.
#pragma once

#include <cstddef>
#include <string>

#include "graph/draw/chart.h"

namespace graph {

// Which axes are logarithmic.
struct LogAxes {
  bool x = false;
  bool y = false;
};

// log10 of value, computed in double and rounded to single precision; NaN
// for a value not above 0 (or NaN).
float LogValue(float value);

// Whether channel k (Plot::Values order) of a plot of style lies along a
// logarithmic axis: X on a log x axis; Y, and for candles CY, MinY and
// MaxY, on a log y axis.
bool LogChannel(const std::string& style, size_t k, const LogAxes& axes);

// Points every set-up plot's log channels (LogChannel) at the copy of
// their series in chart.LogData, making it when missing and extending it
// when its series grew, and every other channel back at its own series;
// sets Plot::drawn to match. A copy made prints, when its series holds
// values not above 0, "<name>: <n> values not above 0 left out of the log
// axis" (for a constant, "all values"). With no axis logarithmic and no
// plot drawing a copy it does nothing. Needs a current GL context.
void SyncLogAxes(Chart& chart, const LogAxes& axes);

}  // namespace graph
