// Starting on data files instead of a chart configuration: telling the two
// apart on the command line, the chart a run on data files reads beside
// the window, and --print-config, which shows that chart's configuration.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "graph/app/load_beside.h"

namespace graph {

// What the command line asks for (after --help and --version).
struct StartArguments {
  enum class Kind { Usage, Configuration, DataFiles, PrintConfig };
  Kind kind = Kind::Usage;
  std::vector<std::string> files;  // the data files, or the one configuration
};

// True for "-" (standard input) and for names ending in .csv, .tsv, .tab,
// .txt or .dat, each also followed by .gz, in any letter case.
bool IsDataFileName(std::string_view name);

// One argument that is no data file: a configuration. One or more data
// files: DataFiles. --print-config and one or more data files:
// PrintConfig. Anything else: Usage.
StartArguments ClassifyArguments(int argc, char** argv);

// Reads the data files on a thread of their own, as LoadChartBeside does a
// configuration: the configuration they make (the open error of a file,
// or "<file>: no column of numbers in the first lines", as its failure),
// then their series, each file read once.
ChartLoading LoadDataBeside(std::vector<std::string> files, std::function<void()> ready);

// Prints the configuration that opening files makes, as JSON: status 0;
// or its failure line: status 1.
int PrintDataConfig(const std::vector<std::string>& files);

}  // namespace graph
