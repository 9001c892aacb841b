// Fuzz target: the CSV loader on arbitrary bytes, with ColumnNames,
// SkipRows, RowName and RowOffset taken from the input's first bytes and a
// series "taken" already in the chart. The series the single-thread reader
// loads are checked against a plain model of the file: which lines are data
// lines, where reading stops, each field's value, the row numbers, and which
// names stay with their earlier definition. Then the same bytes go through
// the loader on several threads (pieces of a few bytes, parsed by 1 to 3
// workers or by the reading thread) and, gzip-compressed in one or two members, through the gzip
// reader: both must store the same series and print the same lines in the
// same order as the single-thread reader. Optional filler in front of the
// bytes makes the first line nearly as long as the longest line allowed.
// Everything runs in memory; printed lines are caught in a memory stream.
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "fuzz_input.h"
#include "graph/data/config.h"
#include "graph/data/csv.h"
#include "graph/data/csv_pieces.h"
#include "graph/data/gzip_reader.h"
#include "graph/data/numparse.h"

namespace {

constexpr const char* kNames[] = {"", "a", "b", "c", "taken"};
constexpr float kTakenValue = 7;

bool SameFloat(float a, float b) { return (std::isnan(a) && std::isnan(b)) || std::memcmp(&a, &b, sizeof a) == 0; }

graph::CSVSource SourceFrom(fuzz::Input& input) {
  graph::CSVSource source;
  source.Filename = "fuzz.csv";
  int8_t skip = input.Raw<int8_t>();
  source.SkipRows = skip == std::numeric_limits<int8_t>::max()   ? std::numeric_limits<int64_t>::max()
                    : skip == std::numeric_limits<int8_t>::min() ? std::numeric_limits<int64_t>::min()
                                                                 : skip;
  size_t columns = input.Byte() % 12;
  for (size_t k = 0; k < columns; ++k) source.ColumnNames.push_back(kNames[input.Byte() % std::size(kNames)]);
  source.RowName = kNames[input.Byte() % std::size(kNames)];
  float offset = input.Raw<float>();
  // Offsets come from JSON numbers, which are finite.
  source.RowOffset = std::isfinite(offset) ? offset : 0;
  return source;
}

// A run of zeros without a line feed that makes the first line almost too
// long.
std::string Filler(fuzz::Input& input) { return std::string(graph::kMaxLineBytes - 64 + input.Byte() % 128, '0'); }

// Hands out bytes in reads of at most step bytes.
class StepReader : public graph::ByteReader {
 public:
  StepReader(std::string_view bytes, size_t step) : rest_(bytes), step_(step) {}
  korvo::Result<size_t> Read(char* buffer, size_t size) override {
    size_t count = std::min({size, step_, rest_.size()});
    std::memcpy(buffer, rest_.data(), count);
    rest_.remove_prefix(count);
    return count;
  }

 private:
  std::string_view rest_;
  size_t step_;
};

// A load's series and the lines it printed.
struct Loaded {
  graph::SeriesMap chart;
  std::string printed;
};

// Runs load on a chart that holds "taken" and catches what it prints.
template <class Load>
Loaded Catch(Load load) {
  Loaded loaded;
  loaded.chart.emplace("taken", std::make_unique<graph::DataSeriesConst>(kTakenValue));
  char* text = nullptr;
  size_t size = 0;
  std::FILE* memory = open_memstream(&text, &size);
  FUZZ_CHECK(memory != nullptr);
  std::FILE* output = stdout;
  stdout = memory;
  load(loaded.chart);
  stdout = output;
  std::fclose(memory);
  loaded.printed.assign(text, size);
  std::free(text);
  return loaded;
}

// bytes as gzip, in two members cut at cut.
std::string Gzip(std::string_view bytes, size_t cut) {
  std::string out;
  for (std::string_view part : {bytes.substr(0, cut), bytes.substr(cut)}) {
    z_stream stream{};
    // A small window and little memory: inputs are small, and a fresh
    // quarter megabyte per member would cost more than the loads.
    FUZZ_CHECK(deflateInit2(&stream, 1, Z_DEFLATED, 16 + 9, 1, Z_DEFAULT_STRATEGY) == Z_OK);
    size_t start = out.size();
    out.resize(start + deflateBound(&stream, part.size()));
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(part.data()));
    stream.avail_in = static_cast<unsigned>(part.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data() + start);
    stream.avail_out = static_cast<unsigned>(out.size() - start);
    FUZZ_CHECK(deflate(&stream, Z_FINISH) == Z_STREAM_END);
    out.resize(start + stream.total_out);
    deflateEnd(&stream);
  }
  return out;
}

bool SameSeries(const graph::SeriesMap& a, const graph::SeriesMap& b) {
  if (a.size() != b.size()) return false;
  for (const auto& [name, series] : a) {
    auto found = b.find(name);
    if (found == b.end()) return false;
    auto* x = dynamic_cast<const graph::DataSeriesArr*>(series.get());
    auto* y = dynamic_cast<const graph::DataSeriesArr*>(found->second.get());
    if ((x == nullptr) != (y == nullptr)) return false;
    if (x && (x->data.size() != y->data.size() ||
              (!x->data.empty() && std::memcmp(x->data.data(), y->data.data(), x->data.size() * sizeof(float)) != 0)))
      return false;
  }
  return true;
}

// The lines the loader must read: up to the end, or up to the first line
// longer than kMaxLineBytes, where it stops. A line ended by a line feed
// loses one carriage return before it; a last line without one keeps it.
std::vector<std::string_view> ReadableLines(std::string_view bytes) {
  std::vector<std::string_view> lines;
  size_t pos = 0;
  while (pos < bytes.size()) {
    size_t feed = bytes.find('\n', pos);
    size_t end = feed == std::string_view::npos ? bytes.size() : feed;
    if (end - pos > graph::kMaxLineBytes) break;
    std::string_view line = bytes.substr(pos, end - pos);
    if (feed != std::string_view::npos && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (feed == std::string_view::npos) break;
    pos = feed + 1;
  }
  return lines;
}

// Field k of a line as the chart must hold it: the number, or 0 when the
// field is missing or no number.
float FieldValue(std::string_view line, size_t k) {
  for (size_t i = 0; i < k; ++i) {
    size_t comma = line.find(',');
    if (comma == std::string_view::npos) return 0;
    line.remove_prefix(comma + 1);
  }
  return graph::ParseNumber(line.substr(0, line.find(','))).value_or(0);
}

const std::vector<float>& ColumnValues(const graph::SeriesMap& data, const std::string& name) {
  auto it = data.find(name);
  FUZZ_CHECK(it != data.end());
  auto* column = dynamic_cast<const graph::DataSeriesArr*>(it->second.get());
  FUZZ_CHECK(column != nullptr);
  return column->data;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input input(data, size);
  uint8_t mode = input.Byte();
  graph::CSVSource source = SourceFrom(input);
  // Threads cost far more than the parsing of a small input (under the
  // sanitizers a thread's stack is cleared when it ends): most inputs go
  // through the cutting and joining on the reading thread, one in sixteen
  // through one to three workers.
  graph::PieceShape shape{(mode & 0x3c) == 0x3c ? 1u + mode % 3u : 0u, 1u + input.Byte() % 97u};
  size_t gzipCut = input.Byte();
  bool filled = (mode & 0xc0) == 0xc0;
  std::string bytes = (filled ? Filler(input) : std::string()) + std::string(input.Rest());

  Loaded single = Catch([&](graph::SeriesMap& chart) { graph::LoadCsvBytes(source, bytes, chart); });
  graph::SeriesMap& chart = single.chart;

  // The other ways in agree with the single-thread reader.
  Loaded pieces = Catch([&](graph::SeriesMap& chart) {
    StepReader reader(bytes, 1 + bytes.size() % 61);
    graph::MemoryBudget memory(std::numeric_limits<uint64_t>::max());
    graph::LoadCsvPieces(source, reader, chart, memory, shape);
  });
  FUZZ_CHECK(pieces.printed == single.printed);
  FUZZ_CHECK(SameSeries(pieces.chart, chart));
  std::string compressed = Gzip(bytes, std::min(gzipCut * 16, bytes.size()));
  Loaded unzipped = Catch([&](graph::SeriesMap& chart) {
    StepReader file(compressed, 1 + compressed.size() % 37);
    graph::GzipReader reader(file);
    // The single-thread reader's 1 MiB buffer costs more than a small
    // input's parsing under the sanitizers: one input in eight reads the
    // text with it, the others through pieces on the reading thread.
    if (gzipCut % 8 == 0) {
      graph::LoadCsv(source, reader, chart);
    } else {
      graph::MemoryBudget memory(std::numeric_limits<uint64_t>::max());
      graph::LoadCsvPieces(source, reader, chart, memory, {0, 1 + gzipCut % 61});
    }
  });
  FUZZ_CHECK(unzipped.printed == single.printed);
  FUZZ_CHECK(SameSeries(unzipped.chart, chart));

  std::vector<std::string_view> lines = ReadableLines(bytes);
  size_t skipped = static_cast<size_t>(std::clamp<int64_t>(source.SkipRows, 0, int64_t(lines.size())));
  size_t dataLines = lines.size() - skipped;

  // The earlier definition of "taken" stays whatever this file names.
  auto taken = chart.find("taken");
  FUZZ_CHECK(taken != chart.end());
  auto* constant = dynamic_cast<const graph::DataSeriesConst*>(taken->second.get());
  FUZZ_CHECK(constant != nullptr && constant->value == kTakenValue);

  // Every column name gets, line by line, the values of its positions in
  // position order; a file without data lines registers no column.
  std::vector<std::string> registered;
  for (const std::string& name : source.ColumnNames) {
    if (name.empty() || name == "taken" || dataLines == 0) continue;
    if (std::find(registered.begin(), registered.end(), name) != registered.end()) continue;
    registered.push_back(name);
    std::vector<float> expected;
    for (size_t line = skipped; line < lines.size(); ++line)
      for (size_t k = 0; k < source.ColumnNames.size(); ++k)
        if (source.ColumnNames[k] == name) expected.push_back(FieldValue(lines[line], k));
    const std::vector<float>& values = ColumnValues(chart, name);
    FUZZ_CHECK(values.size() == expected.size());
    for (size_t i = 0; i < values.size(); ++i) FUZZ_CHECK(SameFloat(values[i], expected[i]));
  }

  // The row name series: line numbers counted over the whole file plus the
  // offset, unless the name is taken (then the earlier series stays).
  size_t expectedSeries = 1 + registered.size();
  bool rowNameFree = !source.RowName.empty() && source.RowName != "taken" &&
                     std::find(registered.begin(), registered.end(), source.RowName) == registered.end();
  if (rowNameFree) {
    ++expectedSeries;
    const std::vector<float>& rows = ColumnValues(chart, source.RowName);
    FUZZ_CHECK(rows.size() == dataLines);
    for (size_t i = 0; i < rows.size(); ++i)
      FUZZ_CHECK(SameFloat(rows[i], static_cast<float>(int64_t(skipped + i + 1)) + source.RowOffset));
  }
  FUZZ_CHECK(chart.size() == expectedSeries);
  return 0;
}
