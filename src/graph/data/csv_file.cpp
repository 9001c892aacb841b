// The choice of the CSV reader for a file on disk.
#include "graph/data/csv_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <optional>
#include <string_view>

#include "graph/data/csv.h"
#include "graph/data/csv_pieces.h"
#include "graph/data/gzip_reader.h"
#include "graph/data/load_progress.h"

namespace graph {

namespace {

// Below this the threads cost more than they save: starting them and
// joining the pieces takes about a millisecond, a file this size a few.
constexpr int64_t kPiecesFromBytes = 4 << 20;
// Compressed text is commonly a fifth to a tenth of the text.
constexpr int64_t kPiecesFromCompressedBytes = 1 << 20;

// Reads up to size bytes from the start of reader, fewer only at its end;
// a failed read ends early too (the loader meets the failure again).
size_t ReadStart(ByteReader& reader, char* buffer, size_t size) {
  size_t filled = 0;
  while (filled < size) {
    korvo::Result<size_t> got = reader.Read(buffer + filled, size - filled);
    if (!got || *got == 0) break;
    filled += *got;
  }
  return filled;
}

}  // namespace

void LoadCsvFile(const CSVSource& source, int descriptor, SeriesMap& Data, MemoryBudget& memory) {
  LoadCsvFile(source, descriptor, {}, Data, memory);
}

void LoadCsvFile(const CSVSource& source, int descriptor, std::string_view start, SeriesMap& Data,
                 MemoryBudget& memory) {
  posix_fadvise(descriptor, 0, 0, POSIX_FADV_SEQUENTIAL);
  struct stat status {};
  bool regular = fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode);
  FileReader file(descriptor);
  // The progress counts the bytes of the file itself, compressed or not.
  ProgressReader progress(file, source.Filename, regular ? static_cast<uint64_t>(status.st_size) : 0, STDERR_FILENO);
  PrefixedReader fileStart(start, progress);
  char first[2];
  std::string_view magic(first, ReadStart(fileStart, first, sizeof first));
  PrefixedReader plain(magic, fileStart);
  std::optional<GzipReader> unzipped;
  if (StartsWithGzipMagic(magic)) unzipped.emplace(plain);
  ByteReader& reader = unzipped ? static_cast<ByteReader&>(*unzipped) : plain;

  // The single-thread reader stays the reference and serves small files,
  // pipes (whose size is unknown) and machines of one core. On every core
  // the reading thread decompresses while the workers parse.
  int64_t piecesFrom = unzipped ? kPiecesFromCompressedBytes : kPiecesFromBytes;
  PieceShape shape = MachinePieceShape();
  if (regular && status.st_size >= piecesFrom && shape.threads > 1)
    LoadCsvPieces(source, reader, Data, memory, shape);
  else
    LoadCsv(source, reader, Data, memory);
}

}  // namespace graph
