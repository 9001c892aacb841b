// The chart configuration that data files opened directly make: one CSV
// source per file, read by its detected layout (data_detect.h), and one
// plot per column of numbers. Pure logic, no GL.
#pragma once

#include <string>
#include <vector>

#include "graph/data/config.h"
#include "graph/data/data_detect.h"
#include "korvo/result.h"

namespace graph {

// A data file as detection saw it: its name as given and its layout.
struct DataFileLayout {
  std::string name;
  DataLayout layout;
};

// The configuration for files, in order:
// - each file is a CSV source with its Separator, Header, Missing and
//   Comment; columns of numbers get series (named by the file's base name
//   and ':' first when there are several files), other columns are skipped;
// - time columns (DetectedColumn::timeFormat) are read as times (the
//   source's Times) and count as columns of numbers below;
// - X is the first time column; without one, the first column of numbers
//   that never decreases, when there is
//   another column of numbers, and that is none of the candle columns
//   below; else the line number (a RowName series);
// - every other column of numbers is a "Line" plot in the palette's next
//   colour (palette.h); columns named open, high, low and close (any letter
//   case, after one common prefix) make one "Candle" plot instead, of body
//   width 0.7 times the median step of X in the lines seen, and the file's
//   other plots start Hidden;
// - the view starts fitted.
// Fails with "<file>: no column of numbers in the first lines" for a file
// without one.
korvo::Result<Config> DataChartConfig(const std::vector<DataFileLayout>& files);

}  // namespace graph
