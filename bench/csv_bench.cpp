// CSV loading speed and memory: addToChart (on every core for these large
// files) beside the single-thread reader (LoadCsv on the same file) and a
// naive loader (getline, split, stof into vectors) on the same generated
// files in the same run.
// The files are written to /tmp at start and deleted at the end; they stay
// in the page cache, so the figures are for parsing, not for the disk.
//
//   wide:   5,000,000 lines of 5 mixed numbers (about 230 MB)
//   narrow: 20,000,000 lines of 2 numbers (about 375 MB)
//   wide.gz: the wide file gzip-compressed (zlib level 1)
//   times:  5,000,000 lines of one date-time, 2010-01-01 06:00:05.250
//           (23 bytes), read as a time column ("auto"), against as many
//           23-byte numbers read as floats (time_floats)
//   unix:   5,000,000 lines of Unix seconds to the microsecond,
//           1800000000.123456, read as "s" and as floats
//
// Counters: MB_per_s (10^6 bytes of text per second; for the compressed
// file, of the text it holds), peak_MB (the most the
// resident size grew during one load), floats_MB (the loaded values).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "graph/data/config.h"
#include "graph/data/csv.h"
#include "graph/data/time_columns.h"
#include "own_memory.h"

namespace {

struct BenchFile {
  std::string path;
  size_t columns;
  size_t lines;
  std::string textPath;  // the plain text, when path holds it compressed
  char separator = ',';
  bool header = false;  // a header line of names first
};

const BenchFile wideFile{"/tmp/csv_bench_wide_" + std::to_string(getpid()) + ".csv", 5, 5'000'000, {}};
const BenchFile narrowFile{"/tmp/csv_bench_narrow_" + std::to_string(getpid()) + ".csv", 2, 20'000'000, {}};
const BenchFile wideGzipFile{wideFile.path + ".gz", 5, 5'000'000, wideFile.path};
// The wide file's lines with tabs, under a header: what a data file opened
// directly is loaded with (its detected Header, Separator, Missing and
// Comment).
const BenchFile wideHeaderTabFile{"/tmp/csv_bench_wide_header_" + std::to_string(getpid()) + ".tsv", 5, 5'000'000,
                                  {}, '\t', true};

// Writes the compressed twin of a generated file.
void Compress(const BenchFile& file) {
  std::FILE* in = std::fopen(file.textPath.c_str(), "rb");
  gzFile out = gzopen(file.path.c_str(), "wb1");
  std::vector<char> buffer(1 << 20);
  for (size_t got; (got = std::fread(buffer.data(), 1, buffer.size(), in)) > 0;) gzwrite(out, buffer.data(), unsigned(got));
  gzclose(out);
  std::fclose(in);
}

void AppendInt(std::string& out, long value) {
  char digits[24];
  out.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
}

// Appends a number with a fixed count of fraction digits: 1234.5678.
void AppendFixed(std::string& out, long whole, long fraction, int fractionDigits) {
  AppendInt(out, whole);
  out += '.';
  std::string digits = std::to_string(fraction);
  out.append(fractionDigits - digits.size(), '0');
  out += digits;
}

// Writes the file: mixed forms (fixed, small fractions, integers, exponents)
// like 1234.5678,-0.000123,42,3.14159e5,7 for the wide file.
void Generate(const BenchFile& file) {
  std::mt19937_64 random(42);
  std::FILE* out = std::fopen(file.path.c_str(), "wb");
  std::string block = file.header ? "when\tsmall\tcount\tlarge\tlevel\n" : "";
  const char separator = file.separator;
  for (size_t line = 0; line < file.lines; ++line) {
    long r = static_cast<long>(random() >> 1);
    if (file.columns == 5) {
      AppendFixed(block, r % 100000, (r >> 17) % 1000000, 6);
      block += separator;
      block += "-0.000";
      AppendInt(block, (r >> 37) % 900000 + 100000);
      block += separator;
      AppendInt(block, (r >> 13) % 1000000);
      block += separator;
      AppendFixed(block, (r >> 23) % 9 + 1, (r >> 29) % 100000, 5);
      block += 'e';
      AppendInt(block, (r >> 47) % 19 - 9);
      block += separator;
      AppendInt(block, (r >> 53) % 100);
    } else {
      AppendFixed(block, r % 10000, (r >> 17) % 10000, 4);
      block += ",-";
      AppendFixed(block, (r >> 31) % 100, (r >> 41) % 1000, 3);
    }
    block += '\n';
    if (block.size() > (1 << 20)) {
      std::fwrite(block.data(), 1, block.size(), out);
      block.clear();
    }
  }
  std::fwrite(block.data(), 1, block.size(), out);
  std::fclose(out);
}

// Files of one column for the time rows: every line is line(i, text), of
// one length in bytes within each file.
const BenchFile timesFile{"/tmp/csv_bench_times_" + std::to_string(getpid()) + ".csv", 1, 5'000'000, {}};
const BenchFile timeFloatsFile{"/tmp/csv_bench_time_floats_" + std::to_string(getpid()) + ".csv", 1, 5'000'000, {}};
const BenchFile unixFile{"/tmp/csv_bench_unix_" + std::to_string(getpid()) + ".csv", 1, 5'000'000, {}};

template <class Line>
void GenerateColumn(const BenchFile& file, Line line) {
  std::FILE* out = std::fopen(file.path.c_str(), "wb");
  std::string block;
  for (size_t i = 0; i < file.lines; ++i) {
    line(i, block);
    block += '\n';
    if (block.size() > (1 << 20)) {
      std::fwrite(block.data(), 1, block.size(), out);
      block.clear();
    }
  }
  std::fwrite(block.data(), 1, block.size(), out);
  std::fclose(out);
}

void AppendDigits(std::string& out, long value, int digits) {
  std::string text = std::to_string(value);
  out.append(digits - text.size(), '0');
  out += text;
}

void GenerateTimeFiles() {
  // From 2010-01-01 00:00:00.000 on, 1.25 s apart, the date moving on
  // through the months.
  GenerateColumn(timesFile, [](size_t i, std::string& out) {
    const long millis = static_cast<long>(i) * 1250;
    const long seconds = millis / 1000;
    const long days = seconds / 86400;
    out += "2010-";
    AppendDigits(out, days / 28 % 12 + 1, 2);
    out += '-';
    AppendDigits(out, days % 28 + 1, 2);
    out += ' ';
    AppendDigits(out, seconds / 3600 % 24, 2);
    out += ':';
    AppendDigits(out, seconds / 60 % 60, 2);
    out += ':';
    AppendDigits(out, seconds % 60, 2);
    out += '.';
    AppendDigits(out, millis % 1000, 3);
  });
  GenerateColumn(timeFloatsFile, [](size_t i, std::string& out) {
    AppendFixed(out, 1000000000 + static_cast<long>(i), static_cast<long>(i * 7919 % 1000000000000), 12);
  });
  GenerateColumn(unixFile, [](size_t i, std::string& out) {
    AppendFixed(out, 1800000000 + static_cast<long>(i / 4), static_cast<long>(i * 250013 % 1000000), 6);
  });
}

// A one-column source, its column a time in format (nullptr: floats), on
// every core or on one thread; the stamps settled on their origin as a
// chart's are.
graph::SeriesMap LoadColumn(const std::string& path, const char* format, bool everyCore) {
  graph::Config config;
  graph::CSVSource source;
  source.Filename = path;
  source.ColumnNames = {"c"};
  if (format) source.Times = {{"c", format}};
  graph::SeriesMap data;
  if (everyCore) {
    if (!source.addToChart(data)) std::abort();
  } else {
    int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) std::abort();
    graph::FileReader reader(descriptor);
    graph::LoadCsv(source, reader, data);
  }
  config.CSVSources = {source};
  graph::SettleTimes(data, config, std::nullopt);
  return data;
}

// Loads the file once with load(path) and reports speed and memory.
template <class Load>
void Measure(benchmark::State& state, const BenchFile& file, Load load) {
  size_t peak = 0;
  for (auto _ : state) {
    ResetPeak();
    size_t before = StatusBytes("VmRSS:");
    {
      auto result = load(file.path);
      benchmark::DoNotOptimize(result);
      peak = std::max(peak, StatusBytes("VmHWM:") - before);
    }
  }
  double floats = static_cast<double>(file.lines * file.columns * sizeof(float));
  const std::string& text = file.textPath.empty() ? file.path : file.textPath;
  state.counters["MB_per_s"] = benchmark::Counter(static_cast<double>(std::filesystem::file_size(text)) / 1e6, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["peak_MB"] = static_cast<double>(peak) / 1e6;
  state.counters["floats_MB"] = floats / 1e6;
  state.counters["peak_per_float"] = static_cast<double>(peak) / floats;
}

graph::SeriesMap LoadWithAddToChart(const std::string& path, size_t columns) {
  graph::CSVSource source;
  source.Filename = path;
  for (size_t k = 0; k < columns; ++k) source.ColumnNames.push_back("c" + std::to_string(k));
  graph::SeriesMap data;
  if (!source.addToChart(data)) std::abort();
  return data;
}

// The source a data file opened directly gets for the header-and-tab file.
graph::CSVSource DetectedSource(const std::string& path) {
  graph::CSVSource source;
  source.Filename = path;
  source.Header = true;
  source.Separator = "\t";
  source.Missing = {"", "NA", "null", "-"};
  source.Comment = "#";
  return source;
}

graph::SeriesMap LoadDetected(const std::string& path) {
  graph::SeriesMap data;
  if (!DetectedSource(path).addToChart(data)) std::abort();
  return data;
}

graph::SeriesMap LoadOnOneThread(const graph::CSVSource& source) {
  const std::string& path = source.Filename;
  graph::SeriesMap data;
  int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) std::abort();
  posix_fadvise(descriptor, 0, 0, POSIX_FADV_SEQUENTIAL);
  graph::FileReader reader(descriptor);
  graph::LoadCsv(source, reader, data);
  return data;
}

graph::SeriesMap LoadOnOneThread(const std::string& path, size_t columns) {
  graph::CSVSource source;
  source.Filename = path;
  for (size_t k = 0; k < columns; ++k) source.ColumnNames.push_back("c" + std::to_string(k));
  return LoadOnOneThread(source);
}

// What a first loader looks like: read lines, split them, convert each field.
std::vector<std::vector<float>> LoadNaively(const std::string& path, size_t columns) {
  std::vector<std::vector<float>> values(columns);
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    size_t start = 0;
    for (size_t k = 0; k < columns; ++k) {
      size_t comma = line.find(',', start);
      std::string field = line.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
      values[k].push_back(field.empty() ? 0.0f : std::stof(field));
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
  }
  return values;
}

void BM_AddToChart_Wide(benchmark::State& state) {
  Measure(state, wideFile, [](const std::string& path) { return LoadWithAddToChart(path, 5); });
}
void BM_AddToChart_WideHeaderTab(benchmark::State& state) {
  Measure(state, wideHeaderTabFile, [](const std::string& path) { return LoadDetected(path); });
}
void BM_SingleThread_WideHeaderTab(benchmark::State& state) {
  Measure(state, wideHeaderTabFile, [](const std::string& path) { return LoadOnOneThread(DetectedSource(path)); });
}
void BM_AddToChart_WideGzip(benchmark::State& state) {
  Measure(state, wideGzipFile, [](const std::string& path) { return LoadWithAddToChart(path, 5); });
}
void BM_SingleThread_Wide(benchmark::State& state) {
  Measure(state, wideFile, [](const std::string& path) { return LoadOnOneThread(path, 5); });
}
void BM_Naive_Wide(benchmark::State& state) {
  Measure(state, wideFile, [](const std::string& path) { return LoadNaively(path, 5); });
}
void BM_AddToChart_Narrow(benchmark::State& state) {
  Measure(state, narrowFile, [](const std::string& path) { return LoadWithAddToChart(path, 2); });
}
void BM_SingleThread_Narrow(benchmark::State& state) {
  Measure(state, narrowFile, [](const std::string& path) { return LoadOnOneThread(path, 2); });
}
void BM_Naive_Narrow(benchmark::State& state) {
  Measure(state, narrowFile, [](const std::string& path) { return LoadNaively(path, 2); });
}

void BM_SingleThread_Times(benchmark::State& state) {
  Measure(state, timesFile, [](const std::string& path) { return LoadColumn(path, "auto", false); });
}
void BM_SingleThread_TimeFloats(benchmark::State& state) {
  Measure(state, timeFloatsFile, [](const std::string& path) { return LoadColumn(path, nullptr, false); });
}
void BM_AddToChart_Times(benchmark::State& state) {
  Measure(state, timesFile, [](const std::string& path) { return LoadColumn(path, "auto", true); });
}
void BM_AddToChart_TimeFloats(benchmark::State& state) {
  Measure(state, timeFloatsFile, [](const std::string& path) { return LoadColumn(path, nullptr, true); });
}
void BM_SingleThread_UnixSeconds(benchmark::State& state) {
  Measure(state, unixFile, [](const std::string& path) { return LoadColumn(path, "s", false); });
}
void BM_SingleThread_UnixFloats(benchmark::State& state) {
  Measure(state, unixFile, [](const std::string& path) { return LoadColumn(path, nullptr, false); });
}

BENCHMARK(BM_SingleThread_Times)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_SingleThread_TimeFloats)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_AddToChart_Times)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_AddToChart_TimeFloats)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_SingleThread_UnixSeconds)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_SingleThread_UnixFloats)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_AddToChart_Wide)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_AddToChart_WideHeaderTab)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_SingleThread_WideHeaderTab)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_AddToChart_WideGzip)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_SingleThread_Wide)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_Naive_Wide)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_AddToChart_Narrow)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_SingleThread_Narrow)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_Naive_Narrow)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  Generate(wideFile);
  Generate(narrowFile);
  Generate(wideHeaderTabFile);
  Compress(wideGzipFile);
  GenerateTimeFiles();
  // Written back to disk before any load: hundreds of megabytes of dirty
  // pages would otherwise be flushed by the kernel during the first loads,
  // on the cores the loaders use.
  sync();
  std::printf("wide file %ju bytes (%ju compressed), narrow file %ju bytes\n",
              std::uintmax_t(std::filesystem::file_size(wideFile.path)),
              std::uintmax_t(std::filesystem::file_size(wideGzipFile.path)),
              std::uintmax_t(std::filesystem::file_size(narrowFile.path)));
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::remove(wideFile.path.c_str());
  std::remove(narrowFile.path.c_str());
  std::remove(wideGzipFile.path.c_str());
  std::remove(wideHeaderTabFile.path.c_str());
  for (const BenchFile* file : {&timesFile, &timeFloatsFile, &unixFile}) std::remove(file->path.c_str());
  return 0;
}
