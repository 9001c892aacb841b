// The chart configuration file's records, as decoded from JSON before
// anything is built from them, and their decoding. Decoding is pure: no file
// is opened and no GL object made here.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "graph/series.h"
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
};

// The whole configuration file.
struct Config {
  std::vector<CSVSource> CSVSources;
  std::vector<ConstSource> ConstSources;
  std::vector<PlotConfig> Plots;
};

// Field tables for the JSON decoder (korvo/json.h key rules).
void DecodeFields(korvo::JsonDecoder& decoder, const korvo::Json& object, CSVSource& out, const std::string& path);
void DecodeFields(korvo::JsonDecoder& decoder, const korvo::Json& object, ConstSource& out, const std::string& path);
void DecodeFields(korvo::JsonDecoder& decoder, const korvo::Json& object, PlotConfig& out, const std::string& path);
void DecodeFields(korvo::JsonDecoder& decoder, const korvo::Json& object, Config& out, const std::string& path);

// Decodes the text of a configuration file. Any violation of the key rules
// or types fails the whole decode; the error starts with filename and names
// the place. JSON null alone decodes to the empty Config.
korvo::Result<Config> DecodeConfig(std::string_view text, const std::string& filename);

}  // namespace graph
