// Detection of a data file's layout from its first lines.
#include "graph/data/data_detect.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <optional>

#include "graph/data/csv_dialect.h"
#include "graph/data/numparse.h"
#include "graph/data/time_detect.h"

namespace graph {

namespace {

// The lines detection looks at, without line ends, comments and blank lines.
std::vector<std::string_view> DataLines(std::string_view text, bool complete) {
  std::vector<std::string_view> lines;
  size_t at = 0;
  while (at < text.size()) {
    size_t feed = text.find('\n', at);
    if (feed == std::string_view::npos && !complete) break;
    size_t end = feed == std::string_view::npos ? text.size() : feed;
    std::string_view line = text.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    at = end + 1;
    if (line.find_first_not_of(" \t") == std::string_view::npos || line.front() == kDetectComment) continue;
    lines.push_back(line);
  }
  return lines;
}

CsvDialect DialectFor(const std::string& separator) {
  CSVSource source;
  source.Separator = separator;
  source.Missing = DetectMissing();
  return DialectOf(source);
}

// The fields of line by dialect, as text (quotes and blanks around taken off).
std::vector<std::string> Fields(const CsvDialect& dialect, std::string_view line) {
  std::vector<std::string> fields;
  std::string scratch;
  const char* end = line.data() + line.size();
  for (const char* field = FirstFieldStart(dialect, line.data(), end); field != nullptr;) {
    SplitFieldResult split = SplitField(dialect, field, end, scratch);
    // A broken quoted field is never a number: it stands as a lone quote.
    fields.emplace_back(split.broken ? std::string_view("\"") : std::string_view(split.first, split.last - split.first));
    field = NextFieldStart(dialect, split.end, end);
  }
  return fields;
}

enum class Kind { Number, Missing, Text };

Kind KindOf(const CsvDialect& dialect, const std::string& field, float& value) {
  if (IsMissing(dialect, field.data(), field.data() + field.size())) return Kind::Missing;
  std::optional<float> number = ParseNumber(field);
  if (!number) return Kind::Text;
  value = *number;
  return Kind::Number;
}

// How many lines split into the most common number of fields, and that number.
std::pair<size_t, size_t> Consistency(const CsvDialect& dialect, const std::vector<std::string_view>& lines) {
  std::map<size_t, size_t> counts;
  for (std::string_view line : lines) ++counts[Fields(dialect, line).size()];
  std::pair<size_t, size_t> best{0, 0};  // lines, fields
  for (const auto& [fields, count] : counts)
    if (count > best.first || (count == best.first && fields > best.second)) best = {count, fields};
  return best;
}

// A stray word among many numbers still leaves a column of numbers.
bool IsNumberColumn(size_t numbers, size_t texts) { return numbers > 0 && texts * 9 <= numbers; }

// Sets the time format of column k, and then its values to its seconds.
void DetectTime(const CsvDialect& dialect, const std::vector<std::vector<std::string>>& rows, bool header, size_t k,
                DetectedColumn& column) {
  std::vector<std::string_view> fields, present;
  for (size_t r = header ? 1 : 0; r < rows.size(); ++r) {
    std::string_view field = k < rows[r].size() ? std::string_view(rows[r][k]) : std::string_view();
    fields.push_back(field);
    if (!IsMissing(dialect, field.data(), field.data() + field.size())) present.push_back(field);
  }
  column.timeFormat = DetectTimeFormat(column.name, header, column.numeric, present);
  if (!column.timeFormat.empty()) column.values = TimeOffsets(fields, column.timeFormat);
}

}  // namespace

const std::vector<std::string>& DetectMissing() {
  static const std::vector<std::string> kMissing = {"", "NA", "null", "-"};
  return kMissing;
}

DataLayout DetectDataLayout(std::string_view text, bool complete) {
  DataLayout layout;
  std::vector<std::string_view> lines = DataLines(text.substr(0, std::min(text.size(), kDetectBytes)),
                                                  complete && text.size() <= kDetectBytes);
  // The separator that splits the most lines alike, into two fields or more.
  layout.separator = ",";
  size_t bestLines = 0;
  size_t width = 1;
  for (const char* candidate : {",", "\t", ";", "|", "blanks"}) {
    auto [count, fields] = Consistency(DialectFor(candidate), lines);
    if (fields >= 2 && count > bestLines) {
      bestLines = count;
      width = fields;
      layout.separator = candidate;
    }
  }
  const CsvDialect dialect = DialectFor(layout.separator);
  std::vector<std::vector<std::string>> rows;
  for (std::string_view line : lines) rows.push_back(Fields(dialect, line));
  for (const auto& row : rows) width = std::max(width, row.size());

  // A header: a field that is text above fields that are numbers.
  if (!rows.empty()) {
    for (size_t k = 0; k < rows[0].size() && !layout.header; ++k) {
      float value;
      if (KindOf(dialect, rows[0][k], value) != Kind::Text) continue;
      size_t numbers = 0, texts = 0;
      for (size_t r = 1; r < rows.size(); ++r) {
        if (k >= rows[r].size()) continue;
        Kind kind = KindOf(dialect, rows[r][k], value);
        numbers += kind == Kind::Number;
        texts += kind == Kind::Text;
      }
      layout.header = IsNumberColumn(numbers, texts);
    }
  }
  std::vector<std::string> names;
  if (layout.header) names = HeaderNames(dialect, lines[0]);
  layout.columns.resize(std::max(width, names.size()));
  for (size_t k = 0; k < layout.columns.size(); ++k) {
    std::string name = k < names.size() ? names[k] : "col" + std::to_string(k);
    if (k >= names.size() && std::find(names.begin(), names.end(), name) != names.end()) name += "_";
    layout.columns[k].name = name;
  }

  // What each column holds below the header.
  for (size_t k = 0; k < layout.columns.size(); ++k) {
    DetectedColumn& column = layout.columns[k];
    size_t numbers = 0, texts = 0;
    float last = -std::numeric_limits<float>::infinity();
    bool decreased = false;
    for (size_t r = layout.header ? 1 : 0; r < rows.size(); ++r) {
      float value = 0;
      Kind kind = k < rows[r].size() ? KindOf(dialect, rows[r][k], value) : Kind::Missing;
      if (kind == Kind::Text) {
        ++texts;
        continue;
      }
      if (kind == Kind::Missing || std::isnan(value)) {
        column.values.push_back(std::numeric_limits<float>::quiet_NaN());
        continue;
      }
      ++numbers;
      decreased |= value < last;
      last = value;
      column.values.push_back(value);
    }
    column.numeric = IsNumberColumn(numbers, texts);
    column.neverDecreases = column.numeric && !decreased;
    if (!column.numeric) column.values.clear();
    DetectTime(dialect, rows, layout.header, k, column);
  }
  return layout;
}

}  // namespace graph
