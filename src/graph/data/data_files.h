// Data files opened directly: each is opened once, its first bytes are
// read for detection (data_detect.h), and the loader later reads on from
// there, those bytes first, so that no byte of the file is read twice and
// standard input works like a file. No GL calls.
#pragma once

#include <string>
#include <vector>

#include "graph/data/config.h"
#include "graph/data/load_series.h"
#include "graph/data/data_chart.h"
#include "graph/data/series.h"
#include "korvo/result.h"

namespace graph {

// A data file opened, with the bytes read from it so far.
struct OpenedDataFile {
  std::string name;     // as given; "-" is standard input
  int descriptor = -1;  // owned until LoadDataSeries or CloseDataFiles
  std::string start;    // the bytes read, as they are in the file (compressed or not)
};

// Opens each file ("-": standard input) and reads its start; detects its
// layout from the first kDetectBytes of its text (decompressed when it
// starts with the gzip magic). Fails at the first file that cannot be
// opened ("open <file>: <reason>", as a CSV source's); the files opened so
// far are closed then.
korvo::Result<std::vector<DataFileLayout>> OpenDataFiles(const std::vector<std::string>& names,
                                                         std::vector<OpenedDataFile>& opened);

// The series of config, a configuration made for files by DataChartConfig:
// CSV source i is read from files[i] through the loader of a file on disk
// (csv_file.h), then the constants and "Zero" are added and the time
// columns settled (SettleTimes). Closes the files.
LoadedSeries LoadDataSeries(const Config& config, std::vector<OpenedDataFile>& files);

// Closes files not loaded.
void CloseDataFiles(std::vector<OpenedDataFile>& files);

}  // namespace graph
