// Opening data files and reading them once.
#include "graph/data/data_files.h"

#include <unistd.h>

#include <algorithm>

#include "graph/data/csv.h"
#include "graph/data/csv_file.h"
#include "graph/data/data_detect.h"
#include "graph/data/gzip_reader.h"
#include "graph/data/load_series.h"
#include "graph/data/memory_budget.h"
#include "graph/data/time_columns.h"

namespace graph {

namespace {

// A reader with nothing in it: what follows a start read in full.
class NoBytes : public ByteReader {
 public:
  korvo::Result<size_t> Read(char*, size_t) override { return size_t(0); }
};

// Reads up to kDetectBytes from the file; false when its end came first.
bool ReadStart(OpenedDataFile& file) {
  file.start.resize(kDetectBytes);
  FileReader reader(dup(file.descriptor));
  size_t filled = 0;
  bool more = true;
  while (filled < file.start.size()) {
    korvo::Result<size_t> got = reader.Read(file.start.data() + filled, file.start.size() - filled);
    if (!got || *got == 0) {
      more = false;  // the loader meets a read error again
      break;
    }
    filled += *got;
  }
  file.start.resize(filled);
  return more;
}

// The text of the start, decompressed when it is gzip data; complete when
// it is the whole text.
std::string StartText(const OpenedDataFile& file, bool more, bool& complete) {
  if (!StartsWithGzipMagic(file.start)) {
    complete = !more;
    return file.start;
  }
  NoBytes none;
  PrefixedReader compressed(file.start, none);
  GzipReader reader(compressed);
  std::string text(kDetectBytes, '\0');
  size_t filled = 0;
  bool failed = false;
  while (filled < text.size()) {
    korvo::Result<size_t> got = reader.Read(text.data() + filled, text.size() - filled);
    if (!got) failed = true;
    if (!got || *got == 0) break;
    filled += *got;
  }
  complete = !more && !failed && filled < text.size();
  text.resize(filled);
  return text;
}

}  // namespace

korvo::Result<std::vector<DataFileLayout>> OpenDataFiles(const std::vector<std::string>& names,
                                                         std::vector<OpenedDataFile>& opened) {
  std::vector<DataFileLayout> layouts;
  for (const std::string& name : names) {
    OpenedDataFile file;
    file.name = name;
    if (name == "-") {
      file.descriptor = dup(STDIN_FILENO);
    } else {
      korvo::Result<int> descriptor = OpenDataFile(name);
      if (!descriptor) {
        CloseDataFiles(opened);
        return korvo::Fail(descriptor.error());
      }
      file.descriptor = *descriptor;
    }
    bool more = ReadStart(file);
    bool complete = false;
    std::string text = StartText(file, more, complete);
    layouts.push_back({name, DetectDataLayout(text, complete)});
    opened.push_back(std::move(file));
  }
  return layouts;
}

LoadedSeries LoadDataSeries(const Config& config, std::vector<OpenedDataFile>& files) {
  SeriesMap data;
  for (size_t i = 0; i < files.size() && i < config.CSVSources.size(); ++i) {
    // A budget per file, as a configuration's sources have.
    MemoryBudget memory = MemoryBudget::Available();
    LoadCsvFile(config.CSVSources[i], files[i].descriptor, files[i].start, data, memory);
    files[i].descriptor = -1;  // closed by the loader
  }
  CloseDataFiles(files);
  AddConstantSeries(config, data);
  SeriesTimes times = SettleTimes(data, config, std::nullopt);
  return {std::move(data), std::move(times)};
}

void CloseDataFiles(std::vector<OpenedDataFile>& files) {
  for (OpenedDataFile& file : files)
    if (file.descriptor >= 0) {
      close(file.descriptor);
      file.descriptor = -1;
    }
}

}  // namespace graph
