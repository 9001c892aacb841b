// Loading a CSV source on every core: the text after the skipped rows is
// cut into pieces at line ends, the pieces are parsed on worker threads
// (CsvLines runs) and joined in file order, so that values, line numbers
// and messages are those of one pass (LoadCsv). No GL calls.
#pragma once

#include <cstddef>

#include "graph/data/config.h"
#include "graph/data/csv.h"
#include "graph/data/memory_budget.h"
#include "graph/data/series.h"

namespace graph {

// How a load is spread: worker threads and the bytes of text per piece
// (a piece also takes the unfinished line before it, up to kMaxLineBytes).
// With no workers the reading thread parses each piece itself: the same
// cutting and joining without threads, which the fuzz target runs at the
// speed of one pass.
struct PieceShape {
  unsigned threads = 1;
  size_t pieceBytes = 1;
};

// The shape for this machine: one worker per core
// (std::thread::hardware_concurrency(), at least one) and 1 MiB pieces.
PieceShape MachinePieceShape();

// LoadCsv on shape.threads workers plus the calling thread, which reads
// reader (its reads overlap the parsing) and joins the pieces. Workers the
// system cannot start leave their pieces to the others, or to the calling
// thread; a piece whose parse is refused memory stops the load at its
// first line ("out of memory"), as does a piece the reader finds no
// memory for. Everything
// LoadCsv prints and stores is the same, in the same order; messages come
// out as the pieces are joined, while later pieces are still parsed. A
// piece that stops reading (a long line, no memory) ends the load there:
// nothing after it is kept or printed. Where the budget runs out may lie on
// another line than in one pass, as room is claimed for a whole piece at
// once.
// Memory: the values once (the pieces are parsed straight into the
// columns), plus 2 * threads + 2 slots, each of pieceBytes + kMaxLineBytes
// of text at most (twice pieceBytes while lines are shorter than a piece).
void LoadCsvPieces(const CSVSource& source, ByteReader& reader, SeriesMap& Data, MemoryBudget& memory,
                   PieceShape shape);

}  // namespace graph
