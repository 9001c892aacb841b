// Followed CSV sources at load: a followed source only claims its series
// names, empty; its follower (follow_watch.h) reads the file from its start
// once the chart stands, and every piece read is appended to these series
// (followed_series.h). Makes no GL calls.
#pragma once

#include <cstddef>
#include <cstdint>

#include "graph/data/config.h"
#include "graph/data/series.h"
#include "korvo/result.h"

namespace graph {

// A column (or the RowName series) of a followed source.
class FollowedSeries : public DataSeriesArr {
 public:
  // The column index that stands for the RowName series.
  static constexpr size_t kRowNumbers = SIZE_MAX;

  FollowedSeries(size_t sourceindex, size_t columnindex) : source(sourceindex), column(columnindex) {}

  size_t source;  // index of the source in the configuration's CSVSources
  size_t column;  // index in CsvColumnNames of the source, or kRowNumbers
  bool stopped = false;  // memory refused a buffer of its source: nothing more is appended
};

// Loading a followed source: checks that the file opens (the error is the
// open error, as addToChart's, and nothing is added), then stores an empty
// FollowedSeries under each name of CsvColumnNames and under RowName,
// printing "Multiple data sources called <name> (ignoring [row name
// ]definition from <file> )" for a name Data holds already. Unlike a source
// read at once, the columns are stored even before the file has a data
// line, so that plots can name them from the start. Makes no GL calls.
korvo::Status RegisterFollowedSource(const CSVSource& source, size_t sourceindex, SeriesMap& Data);

}  // namespace graph
