// The series of followed CSV files and how they grow. At load a followed
// source only claims its series names, empty; its follower (follow_watch.h)
// reads the file from its start once the chart stands, and every piece read
// is appended here. A series' GL buffer grows by doubling its capacity: the
// values already in it are copied by the GL from the old buffer to the new
// one, never uploaded again, and each append uploads only the new values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "graph/draw/chart.h"
#include "graph/data/config.h"
#include "graph/data/follow_parse.h"
#include "graph/draw/plot.h"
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
};

// Loading a followed source: checks that the file opens (the error is the
// open error, as addToChart's, and nothing is added), then stores an empty
// FollowedSeries under each name of CsvColumnNames and under RowName,
// printing "Multiple data sources called <name> (ignoring [row name
// ]definition from <file> )" for a name Data holds already. Unlike a source
// read at once, the columns are stored even before the file has a data
// line, so that plots can name them from the start. Makes no GL calls.
korvo::Status RegisterFollowedSource(const CSVSource& source, size_t sourceindex, SeriesMap& Data);

// What appending cost, for the benchmark: values uploaded and copied from
// buffer to buffer by the GL, in bytes.
struct AppendCounters {
  uint64_t uploadedbytes = 0;
  uint64_t copiedbytes = 0;
  uint64_t grownbuffers = 0;
};

// Appends a source's batch to its series in chart.Data (a restart empties
// them first; the buffers keep their capacity). Values of a series that has
// a buffer go into it, which grows to at least twice its capacity when they
// do not fit; the plots' vertex arrays are pointed at the new buffer and
// the old one is deleted. Ranges grow with the values. Plot point counts
// and pick identifiers are not touched (UpdatePlots). Needs a current GL
// context.
void AppendBatch(Chart& chart, size_t sourceindex, const FollowBatch& batch, AppendCounters& counters);

// A plot's point count from its series as they are now, by the rule of
// SetupVAO: the shortest channel, constants not counting; 0 when X names no
// series; 1 when every channel that exists is a constant.
uint64_t PointCount(const Plot& plot, const SeriesMap& data);

// Counts every plot's points anew (PointCount) and lays the pick
// identifier ranges out again, consecutive in list order from 1, so that
// the next frame drawn writes ids that UidToPlotAndOffset maps back.
void UpdatePlots(Chart& chart);

}  // namespace graph
