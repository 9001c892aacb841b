// The chart configuration file's records, as decoded from JSON before
// anything is built from them, and their decoding. Decoding is pure: no file
// is opened and no GL object made here.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "graph/data/series.h"
#include "graph/data/view_config.h"
#include "korvo/json.h"
#include "korvo/result.h"

namespace graph {

class MemoryBudget;

// A CSV file whose columns become series.
struct CSVSource {
  std::string Filename;                  // opened as written, from the working directory
  std::vector<std::string> ColumnNames;  // series name per field position; "" skips it
  std::string RowName;                   // if set, a series of line numbers plus RowOffset
  int64_t SkipRows = 0;                  // lines skipped at the start of the file
  float RowOffset = 0;
  bool Follow = false;  // watch the file and read what is appended (follow.h)
  // How the text is read (csv_dialect.h); absent, as described above.
  bool Header = false;               // names from the first line after SkipRows
  std::string Separator;             // one character or "blanks"; "" is a comma, unquoted
  std::vector<std::string> Missing;  // fields read as NaN without a message
  std::string Comment;               // lines starting with this character are skipped
  std::map<std::string, std::string> Times;  // column name -> time format (time_columns.h)

  // Reads Filename and adds its columns to Data (see csv.h). The error is set
  // only when the file cannot be opened, is a character or block device, or
  // its name holds a NUL byte; it names the file and the reason, and nothing
  // is added. Other problems
  // are printed line by line.
  // Makes no GL calls.
  korvo::Status addToChart(SeriesMap& Data) const;
  // addToChart with memory as the budget for the loaded values, instead of
  // MemoryBudget::Available().
  korvo::Status addToChart(SeriesMap& Data, MemoryBudget& memory) const;
};

// A named series with one value for every point.
struct ConstSource {
  std::string Name;
  float Value = 0;
};

// One plot: its style and the series of its channels ("" stands for "Zero").
struct PlotConfig {
  std::string Name;
  std::string Style;  // "Scatter", "Line" or "Candle", compared exactly
  float RandomizeColor = 0;
  std::string X, Y, Z, S, R, G, B, A;
  std::string CY, MinY, MaxY;  // candles only
  bool Hidden = false;  // starts hidden, as if a pick had isolated another plot
};

// The whole configuration file.
struct Config {
  std::vector<CSVSource> CSVSources;
  std::vector<ConstSource> ConstSources;
  std::vector<PlotConfig> Plots;
  ViewConfig View;  // how the view and the readout start (view_config.h)
  bool Follow = false;  // follow every CSV source, as if each had Follow set
};

// Whether source is followed: its own Follow or the configuration's.
bool Followed(const Config& config, const CSVSource& source);

// Field tables for the event decoder (korvo/json.h), one per record;
// a new record of the file needs its own table and one Field line where it
// stands.
std::span<const korvo::JsonField<CSVSource>> JsonFields(const CSVSource*);
std::span<const korvo::JsonField<ConstSource>> JsonFields(const ConstSource*);
std::span<const korvo::JsonField<PlotConfig>> JsonFields(const PlotConfig*);
std::span<const korvo::JsonField<Config>> JsonFields(const Config*);

// Decodes the text of a configuration file. Any violation of the key rules
// or types fails the whole decode; the error starts with filename and names
// the place; so does an empty View range (CheckViewConfig). JSON null alone
// decodes to the empty Config.
// Numbers go into the single-precision fields rounded once from their text,
// as CSV fields are (korvo/number.h).
korvo::Result<Config> DecodeConfig(std::string_view text, const std::string& filename);

}  // namespace graph
