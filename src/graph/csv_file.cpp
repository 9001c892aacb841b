// The choice of the CSV reader for a file on disk.
#include "graph/csv_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdint>

#include "graph/csv.h"
#include "graph/csv_pieces.h"

namespace graph {

namespace {

// Below this the threads cost more than they save: starting them and
// joining the pieces takes about a millisecond, a file this size a few.
constexpr int64_t kPiecesFromBytes = 4 << 20;

}  // namespace

void LoadCsvFile(const CSVSource& source, int descriptor, SeriesMap& Data, MemoryBudget& memory) {
  posix_fadvise(descriptor, 0, 0, POSIX_FADV_SEQUENTIAL);
  struct stat status {};
  bool large = fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) && status.st_size >= kPiecesFromBytes;
  FileReader reader(descriptor);
  // The single-thread reader stays the reference and serves small files,
  // pipes (whose size is unknown) and machines of one core.
  PieceShape shape = MachinePieceShape();
  if (large && shape.threads > 1)
    LoadCsvPieces(source, reader, Data, memory, shape);
  else
    LoadCsv(source, reader, Data, memory);
}

}  // namespace graph
