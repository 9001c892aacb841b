// The series of followed CSV files and how they grow: every piece their
// followers read (follow_watch.h) is appended here. A series' GL buffer grows by doubling its capacity: the
// values already in it are copied by the GL from the old buffer to the new
// one, never uploaded again, and each append uploads only the new values.
// A buffer that memory refuses to grow stops the appending to its source.
#pragma once

#include <cstdint>

#include "graph/data/follow_parse.h"
#include "graph/data/followed_source.h"
#include "graph/data/series.h"
#include "graph/draw/chart.h"
#include "graph/draw/plot.h"

namespace graph {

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
// and pick identifiers are not touched (UpdatePlots). Before a buffer
// grows, the series' memory check (DataSeriesArr::canHold) is asked for
// it, and the driver's storage is checked after: when either refuses,
// nothing of the batch is appended, every series of the source is marked
// stopped (FollowedSeries::stopped) and false is returned. Batches for a
// stopped source are skipped (true). Needs a current GL context.
bool AppendBatch(Chart& chart, size_t sourceindex, const FollowBatch& batch, AppendCounters& counters);

// A plot's point count from its series as they are now, by the rule of
// SetupVAO: the shortest channel, constants not counting; 0 when X names no
// series; 1 when every channel that exists is a constant.
uint64_t PointCount(const Plot& plot, const SeriesMap& data);

// Counts every plot's points anew (PointCount) and lays the pick
// identifier ranges out again, consecutive in list order from 1, so that
// the next frame drawn writes ids that UidToPlotAndOffset maps back.
void UpdatePlots(Chart& chart);

}  // namespace graph
