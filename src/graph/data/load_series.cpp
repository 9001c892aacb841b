// A configuration's series, and reading a configuration file.
#include "graph/data/load_series.h"

#include <memory>
#include <new>

#include "graph/data/csv.h"
#include "graph/data/followed_source.h"
#include "graph/data/memory_budget.h"
#include "graph/data/time_columns.h"
#include "korvo/escape.h"
#include "korvo/print.h"

namespace graph {

LoadedSeries LoadSeries(const Config& config, std::optional<std::int64_t> keepOrigin) {
  SeriesMap data;
  // One budget for all sources, read before the first: the values of every
  // file together stay within it.
  MemoryBudget memory = MemoryBudget::Available();
  for (size_t i = 0; i < config.CSVSources.size(); ++i) {
    const CSVSource& source = config.CSVSources[i];
    // A followed file is read by its follower once the chart stands.
    try {
      auto loaded = Followed(config, source) ? RegisterFollowedSource(source, i, data) : source.addToChart(data, memory);
      if (!loaded) korvo::Println(loaded.error().text);
    } catch (const std::bad_alloc&) {
      // The system refused memory the budget had not foreseen (another
      // process took it meanwhile): the source's series not stored yet are
      // lost, and loading goes on with the next source.
      korvo::Println("Cannot load", korvo::EscapeName(source.Filename) + ":", "out of memory");
    }
  }
  AddConstantSeries(config, data);
  SeriesTimes times = SettleTimes(data, config, keepOrigin);
  return {std::move(data), std::move(times)};
}

void AddConstantSeries(const Config& config, SeriesMap& data) {
  for (const ConstSource& source : config.ConstSources) {
    if (data.contains(source.Name)) {
      korvo::Println("Multiple data sources called", korvo::EscapeName(source.Name), "(ignoring constant definition)");
      continue;
    }
    data.emplace(source.Name, std::make_unique<DataSeriesConst>(source.Value));
  }
  if (!data.contains("Zero")) data.emplace("Zero", std::make_unique<DataSeriesConst>(0.0f));
}

korvo::Result<Config> ConfigFromFile(const std::string& filename) {
  auto text = ReadWholeDataFile(filename);
  if (!text) return korvo::Fail(text.error());
  // The file name only labels the messages.
  return DecodeConfig(*text, korvo::EscapeName(filename));
}

}  // namespace graph
