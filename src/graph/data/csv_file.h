// Reading a CSV file that is open: which reader takes it, chosen in one
// place by what the file is. No GL calls.
#pragma once

#include <string_view>

#include "graph/data/config.h"
#include "graph/data/memory_budget.h"
#include "graph/data/series.h"

namespace graph {

// Loads the open file descriptor (which it closes) as LoadCsv does for
// source: decompressed when it starts with the gzip magic (gzip_reader.h),
// with the same lines, values and messages as the text it was made from;
// on every core when the file is large (csv_pieces.h), on the calling
// thread otherwise. A load of more than a second shows its progress on
// standard error when that is a terminal (load_progress.h).
void LoadCsvFile(const CSVSource& source, int descriptor, SeriesMap& Data, MemoryBudget& memory);

// LoadCsvFile for a descriptor from which start, the file's first bytes,
// was read already: the loader reads start first, then the rest.
void LoadCsvFile(const CSVSource& source, int descriptor, std::string_view start, SeriesMap& Data,
                 MemoryBudget& memory);

}  // namespace graph
