// Data files on the command line.
#include "graph/app/open_data.h"

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "graph/data/config_json.h"
#include "graph/data/data_chart.h"
#include "graph/data/data_files.h"
#include "korvo/print.h"

namespace graph {

namespace {

// The configuration of files, with the files left open for loading.
korvo::Result<Config> ConfigOfDataFiles(const std::vector<std::string>& files, std::vector<OpenedDataFile>& opened) {
  korvo::Result<std::vector<DataFileLayout>> layouts = OpenDataFiles(files, opened);
  if (!layouts) return korvo::Fail(layouts.error());
  korvo::Result<Config> config = DataChartConfig(*layouts);
  // On success the files stay open and the caller has to read or close them. On this failure they
  // are closed here, so LoadDataBeside can simply return.
  if (!config) CloseDataFiles(opened);
  return config;
}

}  // namespace

bool IsDataFileName(std::string_view name) {
  if (name == "-") return true;
  auto endsWith = [&name](std::string_view suffix) {
    if (name.size() <= suffix.size()) return false;
    for (size_t i = 0; i < suffix.size(); ++i) {
      char c = name[name.size() - suffix.size() + i];
      // Setting bit 0x20 lowers an ASCII capital, so the suffixes passed in must be lower case.
      if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c | 0x20) : c) != suffix[i]) return false;
    }
    return true;
  };
  // The lambda holds name by reference, so the checks below see the shortened name: DATA.CSV.GZ
  // becomes DATA.CSV and matches, while a.gz becomes a and doesn't.
  if (endsWith(".gz")) name.remove_suffix(3);
  for (std::string_view suffix : {".csv", ".tsv", ".tab", ".txt", ".dat"})
    if (endsWith(suffix)) return true;
  return false;
}

StartArguments ClassifyArguments(int argc, char** argv) {
  std::vector<std::string> arguments(argv + std::min(argc, 1), argv + argc);
  auto allData = [](auto first, auto last) {
    // all_of is true for an empty range, so without the first test a run with no arguments would
    // count as data files.
    return first != last && std::all_of(first, last, [](const std::string& name) { return IsDataFileName(name); });
  };
  if (!arguments.empty() && arguments[0] == "--print-config") {
    if (allData(arguments.begin() + 1, arguments.end()))
      return {StartArguments::Kind::PrintConfig, {arguments.begin() + 1, arguments.end()}};
    // Without this return a lone --print-config would reach the one-argument case below and be
    // taken for a configuration file.
    return {};
  }
  if (allData(arguments.begin(), arguments.end())) return {StartArguments::Kind::DataFiles, arguments};
  if (arguments.size() == 1) return {StartArguments::Kind::Configuration, arguments};
  return {};
}

ChartLoading LoadDataBeside(std::vector<std::string> files, std::function<void()> ready) {
  // std::function needs a copyable callable and a promise can only be moved, so the lambda shares
  // both through pointers.
  auto configPromise = std::make_shared<std::promise<korvo::Result<Config>>>();
  auto seriesPromise = std::make_shared<std::promise<LoadedSeries>>();
  ChartLoading loading{.config = configPromise->get_future(), .series = seriesPromise->get_future()};
  RunBeside(std::make_shared<std::function<void()>>(
      [files = std::move(files), ready = std::move(ready), configPromise, seriesPromise] {
        std::vector<OpenedDataFile> opened;
        std::optional<korvo::Result<Config>> config;
        try {
          config = ConfigOfDataFiles(files, opened);
        } catch (...) {
          CloseDataFiles(opened);
          configPromise->set_exception(std::current_exception());
          return;
        }
        configPromise->set_value(*config);
        if (!*config) return;
        try {
          seriesPromise->set_value(LoadDataSeries(**config, opened));
        } catch (...) {
          seriesPromise->set_exception(std::current_exception());
        }
        // Called only once the series future holds a value or an exception. Any earlier, a woken
        // thread could find it unready and go back to waiting.
        ready();
      }));
  return loading;
}

int PrintDataConfig(const std::vector<std::string>& files) {
  std::vector<OpenedDataFile> opened;
  korvo::Result<Config> config = ConfigOfDataFiles(files, opened);
  // Runs after a failure too, when ConfigOfDataFiles may have closed the files already.
  CloseDataFiles(opened);
  if (!config) {
    korvo::Println(config.error().text);
    return 1;
  }
  korvo::Println(ConfigJson(*config));
  return 0;
}

}  // namespace graph
