// Reading a chart configuration file and the series it names: decoding
// (config.h), then every CSV source (csv.h), followed sources claimed
// (followed_source.h), and the constant sources. Makes no GL calls.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "graph/data/config.h"
#include "graph/data/series.h"
#include "graph/data/series_times.h"
#include "korvo/result.h"

namespace graph {

// A configuration's series, and which of them hold times (time_columns.h).
struct LoadedSeries {
  SeriesMap Data;
  SeriesTimes Times;
};

// The series of a decoded configuration: CSV sources (their errors
// printed, loading goes on; the values of all of them within one
// MemoryBudget::Available(), read before the first; a source whose load
// the system refuses memory beyond that prints "Cannot load <file>: out of
// memory" and keeps the series it had stored), constant sources ("Multiple data sources called
// <name> (ignoring constant definition)" for a taken name), and the series
// "Zero" if no source defined it; the time columns settled on one origin
// (SettleTimes, which keeps keepOrigin while the data fits it). Makes no GL
// calls and touches nothing shared but standard output, so it may run on a
// thread of its own.
LoadedSeries LoadSeries(const Config& config, std::optional<std::int64_t> keepOrigin = std::nullopt);

// The constant sources of config and "Zero" added to data, as LoadSeries
// does after the CSV sources.
void AddConstantSeries(const Config& config, SeriesMap& data);

// Reads and decodes the configuration file. Fails when the file cannot be
// read or decoded; the error names the file.
korvo::Result<Config> ConfigFromFile(const std::string& filename);

}  // namespace graph
