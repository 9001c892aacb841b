// Fuzz target: the CSV loader on arbitrary bytes, with ColumnNames,
// SkipRows, RowName and RowOffset taken from the input's first bytes and a
// series "taken" already in the chart. The loaded series are checked against
// a plain model of the file: which lines are data lines, where reading stops,
// each field's value, the row numbers, and which names stay with their
// earlier definition. Optional filler in front of the bytes moves them across
// the loader's chunk boundary or makes the first line nearly as long as the
// longest line allowed.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "fuzz_input.h"
#include "graph/config.h"
#include "graph/csv.h"
#include "graph/numparse.h"

namespace {

constexpr const char* kNames[] = {"", "a", "b", "c", "taken"};
constexpr float kTakenValue = 7;
constexpr size_t kChunkBytes = 1 << 20;  // the loader's read size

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

// Skipped lines of zeros up to a few bytes before the chunk boundary
// (SkipRows grows by their count, so they cost no parsing), and/or a run of
// zeros without a line feed that makes the next line almost too long.
std::string Filler(uint8_t mode, fuzz::Input& input, graph::CSVSource& source) {
  std::string filler;
  if (mode & 1) {
    std::string line(1023, '0');
    line += '\n';
    int64_t lines = 1;
    for (; filler.size() + line.size() < kChunkBytes - line.size(); ++lines) filler += line;
    filler.append(input.Byte() * 4u, '0');
    filler += '\n';
    int64_t skip = std::max<int64_t>(source.SkipRows, 0);
    source.SkipRows = skip > std::numeric_limits<int64_t>::max() - lines ? skip : skip + lines;
  }
  if (mode & 2) filler.append(graph::kMaxLineBytes - 64 + input.Byte() % 128, '0');
  return filler;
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
  bool filled = (mode & 0xc0) == 0xc0;
  std::string bytes = (filled ? Filler(mode, input, source) : std::string()) + std::string(input.Rest());

  graph::SeriesMap chart;
  chart.emplace("taken", std::make_unique<graph::DataSeriesConst>(kTakenValue));
  graph::LoadCsvBytes(source, bytes, chart);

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
