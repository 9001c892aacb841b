// Fuzz target: the CSV loader on arbitrary bytes, with ColumnNames,
// SkipRows, RowName and RowOffset taken from the input's first bytes and a
// series "taken" already in the chart. The series the single-thread reader
// loads are checked against a plain model of the file: which lines are data
// lines, where reading stops, each field's value, the row numbers, and which
// names stay with their earlier definition. Then the same bytes go through
// the loader on several threads (pieces of a few bytes, parsed by 1 to 3
// workers or by the reading thread) and, gzip-compressed in one or two members, through the gzip
// reader: both must store the same series and print the same lines in the
// same order as the single-thread reader. Optional filler in front of the
// bytes makes the first line nearly as long as the longest line allowed.
// Everything runs in memory; printed lines are caught in a memory stream.
#include <pthread.h>
#include <sanitizer/asan_interface.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "fuzz_input.h"
#include "graph/data/config.h"
#include "graph/data/csv.h"
#include "graph/data/csv_pieces.h"
#include "graph/data/gzip_reader.h"
#include "graph/data/numparse.h"

namespace {

constexpr const char* kNames[] = {"", "a", "b", "c", "taken"};
constexpr float kTakenValue = 7;

bool SameFloat(float a, float b) { return (std::isnan(a) && std::isnan(b)) || std::memcmp(&a, &b, sizeof a) == 0; }

graph::CSVSource SourceFrom(fuzz::Input& input) {
  graph::CSVSource source;
  source.Filename = "fuzz.csv";
  int8_t skip = input.Raw<int8_t>();
  source.SkipRows = skip == std::numeric_limits<int8_t>::max()   ? std::numeric_limits<int64_t>::max()
                    : skip == std::numeric_limits<int8_t>::min() ? std::numeric_limits<int64_t>::min()
                                                                 : skip;
  size_t columns = input.Byte() % 12;
  for (size_t k = 0; k < columns; ++k) source.ColumnNames.push_back(kNames[input.Byte() % std::size(kNames)]);
  source.RowName = kNames[input.Byte() % std::size(kNames)];
  float offset = input.Raw<float>();
  // Offsets come from JSON numbers, which are finite.
  source.RowOffset = std::isfinite(offset) ? offset : 0;
  return source;
}

// The bytes to load: the rest of the input, after a run of zeros without a
// line feed that makes the first line almost too long when filled. Made in
// one block with memset and memcpy: a string grown past 128 KiB would be
// mapped and unmapped by the sanitizers' allocator for every input, and the
// string's own fill loop is instrumented for coverage byte by byte.
std::string Bytes(fuzz::Input& input, bool filled) {
  size_t zeros = filled ? graph::kMaxLineBytes - 64 + input.Byte() % 128 : 0;
  std::string_view rest = input.Rest();
  std::string bytes;
  bytes.resize_and_overwrite(zeros + rest.size(), [&](char* text, size_t size) {
    std::memset(text, '0', zeros);
    if (!rest.empty()) std::memcpy(text + zeros, rest.data(), rest.size());
    return size;
  });
  return bytes;
}

// Hands out bytes in reads of at most step bytes.
class StepReader : public graph::ByteReader {
 public:
  StepReader(std::string_view bytes, size_t step) : rest_(bytes), step_(step) {}
  korvo::Result<size_t> Read(char* buffer, size_t size) override {
    size_t count = std::min(std::min(size, step_), rest_.size());
    std::memcpy(buffer, rest_.data(), count);
    rest_.remove_prefix(count);
    return count;
  }

 private:
  std::string_view rest_;
  size_t step_;
};

// Column blocks given back, kept for the next loads: mapping and unmapping
// a block for every column of every load would cost system calls and, as
// libFuzzer runs a thread of its own, a flush of the other core's address
// cache at each unmapping. A block in the pool is poisoned, so a use after
// it was given back is still reported; one handed out again is zeroed, as
// fresh memory is.
class BlockPool {
 public:
  // Whether a block of bytes is kept; larger ones go to the system.
  static constexpr size_t kLargest = 64 << 10;
  static constexpr size_t kMostBlocks = 256;

  // A kept block of bytes, or nullptr.
  void* Take(size_t bytes) {
    std::lock_guard lock(mutex_);
    for (size_t i = 0; i < blocks_.size(); ++i) {
      if (blocks_[i].bytes != bytes) continue;
      void* start = blocks_[i].start;
      blocks_[i] = blocks_.back();
      blocks_.pop_back();
      ASAN_UNPOISON_MEMORY_REGION(start, bytes);
      std::memset(start, 0, bytes);
      return start;
    }
    return nullptr;
  }

  // Keeps a block: false when it is too large or the pool is full.
  bool Keep(void* start, size_t bytes) {
    std::lock_guard lock(mutex_);
    if (bytes > kLargest || blocks_.size() == kMostBlocks) return false;
    ASAN_POISON_MEMORY_REGION(start, bytes);
    blocks_.push_back({start, bytes});
    return true;
  }

 private:
  struct Block {
    void* start;
    size_t bytes;
  };
  std::mutex mutex_;
  std::vector<Block> blocks_;
};

// A budget without a limit that maps column blocks from a pool.
class PooledMemory : public graph::MemoryBudget {
 public:
  explicit PooledMemory(BlockPool& pool) : MemoryBudget(std::numeric_limits<uint64_t>::max()), pool_(pool) {}
  void* Map(size_t bytes) override {
    void* start = pool_.Take(bytes);
    return start ? start : MemoryBudget::Map(bytes);
  }
  void Unmap(void* start, size_t bytes) override {
    if (!pool_.Keep(start, bytes)) MemoryBudget::Unmap(start, bytes);
  }

 private:
  BlockPool& pool_;
};

// A load's series and the lines it printed, kept in the memory stream's
// own buffer: copying it into a string, or comparing strings, goes through
// the library's character loops, which run instrumented here byte by byte.
struct Loaded {
  graph::SeriesMap chart;
  std::unique_ptr<char, decltype(&std::free)> text{nullptr, &std::free};
  size_t size = 0;
};

bool SamePrinted(const Loaded& a, const Loaded& b) {
  return a.size == b.size && (a.size == 0 || std::memcmp(a.text.get(), b.text.get(), a.size) == 0);
}

// Runs load on a chart that holds "taken" and catches what it prints.
template <class Load>
Loaded Catch(Load load) {
  Loaded loaded;
  loaded.chart.emplace("taken", std::make_unique<graph::DataSeriesConst>(kTakenValue));
  char* text = nullptr;
  std::FILE* memory = open_memstream(&text, &loaded.size);
  FUZZ_CHECK(memory != nullptr);
  std::FILE* output = stdout;
  stdout = memory;
  load(loaded.chart);
  stdout = output;
  std::fclose(memory);
  loaded.text.reset(text);
  return loaded;
}

// bytes as gzip, in two members cut at cut. Written through a small buffer:
// the compressed text of a filled input is small, a string sized for the
// worst case would be a fresh 64 KiB to clear.
std::string Gzip(std::string_view bytes, size_t cut) {
  std::string out;
  unsigned char chunk[4096];
  for (std::string_view part : {bytes.substr(0, cut), bytes.substr(cut)}) {
    z_stream stream{};
    // A small window and little memory: inputs are small, and a fresh
    // quarter megabyte per member would cost more than the loads.
    FUZZ_CHECK(deflateInit2(&stream, 1, Z_DEFLATED, 16 + 9, 1, Z_DEFAULT_STRATEGY) == Z_OK);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(part.data()));
    stream.avail_in = static_cast<unsigned>(part.size());
    int status;
    do {
      stream.next_out = chunk;
      stream.avail_out = sizeof chunk;
      status = deflate(&stream, Z_FINISH);
      FUZZ_CHECK(status == Z_OK || status == Z_STREAM_END);
      out.append(reinterpret_cast<const char*>(chunk), sizeof chunk - stream.avail_out);
    } while (status != Z_STREAM_END);
    deflateEnd(&stream);
  }
  return out;
}

bool SameSeries(const graph::SeriesMap& a, const graph::SeriesMap& b) {
  if (a.size() != b.size()) return false;
  for (const auto& [name, series] : a) {
    auto found = b.find(name);
    if (found == b.end()) return false;
    auto* x = dynamic_cast<const graph::DataSeriesArr*>(series.get());
    auto* y = dynamic_cast<const graph::DataSeriesArr*>(found->second.get());
    if ((x == nullptr) != (y == nullptr)) return false;
    if (x && (x->data.size() != y->data.size() ||
              (!x->data.empty() && std::memcmp(x->data.data(), y->data.data(), x->data.size() * sizeof(float)) != 0)))
      return false;
  }
  return true;
}

// string_view::find through memchr: the library's own loop is instrumented
// for coverage here and takes a callback per byte.
size_t Find(std::string_view text, char c, size_t from = 0) {
  if (from >= text.size()) return std::string_view::npos;
  const void* found = std::memchr(text.data() + from, c, text.size() - from);
  return found ? static_cast<size_t>(static_cast<const char*>(found) - text.data()) : std::string_view::npos;
}

// The lines the loader must read: up to the end, or up to the first line
// longer than kMaxLineBytes, where it stops. A line ended by a line feed
// loses one carriage return before it; a last line without one keeps it.
std::vector<std::string_view> ReadableLines(std::string_view bytes) {
  std::vector<std::string_view> lines;
  size_t pos = 0;
  while (pos < bytes.size()) {
    size_t feed = Find(bytes, '\n', pos);
    size_t end = feed == std::string_view::npos ? bytes.size() : feed;
    if (end - pos > graph::kMaxLineBytes) break;
    std::string_view line = bytes.substr(pos, end - pos);
    if (feed != std::string_view::npos && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (feed == std::string_view::npos) break;
    pos = feed + 1;
  }
  return lines;
}

// Field k of a line as the chart must hold it: the number, or 0 when the
// field is missing or no number.
float FieldValue(std::string_view line, size_t k) {
  for (size_t i = 0; i < k; ++i) {
    size_t comma = Find(line, ',');
    if (comma == std::string_view::npos) return 0;
    line.remove_prefix(comma + 1);
  }
  return graph::ParseNumber(line.substr(0, Find(line, ','))).value_or(0);
}

const std::vector<float>& ColumnValues(const graph::SeriesMap& data, const std::string& name) {
  auto it = data.find(name);
  FUZZ_CHECK(it != data.end());
  auto* column = dynamic_cast<const graph::DataSeriesArr*>(it->second.get());
  FUZZ_CHECK(column != nullptr);
  return column->data;
}

}  // namespace

// Worker threads start with a stack of 512 KiB instead of the usual 8 MiB:
// the address sanitizer clears the shadow of a thread's whole stack when it
// ends, which for 8 MiB took longer than all the rest of an input. The
// loader's threads need little stack.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  pthread_attr_t attributes;
  FUZZ_CHECK(pthread_attr_init(&attributes) == 0);
  FUZZ_CHECK(pthread_attr_setstacksize(&attributes, 512 << 10) == 0);
  FUZZ_CHECK(pthread_setattr_default_np(&attributes) == 0);
  pthread_attr_destroy(&attributes);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input input(data, size);
  uint8_t mode = input.Byte();
  graph::CSVSource source = SourceFrom(input);
  // Threads cost far more than the parsing of a small input: with pieces of
  // a few bytes every piece is a hand-over between threads, which took ten
  // times the CPU time of an input without workers. Most inputs go through
  // the cutting and joining on the reading thread, one in 64 through one
  // to three workers. Which ones is told by a checksum of the whole input,
  // not by a byte of it: mutations keep a byte, so with a byte a fifth of
  // a grown corpus ran threaded, and mutations of an input that found
  // something there would all be threaded too.
  bool threaded = crc32(0, data, static_cast<uInt>(size)) % 64 == 0;
  bool filled = (mode & 0xc0) == 0xc0;
  // With the filler, pieces and reads are 64 times larger: stepping through
  // its 64 KiB a few bytes at a time costs more than all the rest of an
  // input, while where a piece or a read ends near the line's limit still
  // varies from input to input.
  size_t scale = filled ? 64 : 1;
  size_t pieceBytes = (1u + input.Byte() % 97u) * scale;
  size_t gzipCut = input.Byte();
  graph::PieceShape shape{threaded ? 1u + unsigned(gzipCut % 3) : 0u, pieceBytes};
  std::string bytes = Bytes(input, filled);

  // Kept from input to input; only ever holds blocks no load uses.
  static BlockPool pool;
  Loaded single = Catch([&](graph::SeriesMap& chart) {
    PooledMemory memory(pool);
    graph::LoadCsvBytes(source, bytes, chart, memory);
  });
  graph::SeriesMap& chart = single.chart;

  // The other ways in agree with the single-thread reader.
  Loaded pieces = Catch([&](graph::SeriesMap& chart) {
    StepReader reader(bytes, (1 + bytes.size() % 61) * scale);
    PooledMemory memory(pool);
    graph::LoadCsvPieces(source, reader, chart, memory, shape);
  });
  FUZZ_CHECK(SamePrinted(pieces, single));
  FUZZ_CHECK(SameSeries(pieces.chart, chart));
  std::string compressed = Gzip(bytes, std::min(gzipCut * 16, bytes.size()));
  Loaded unzipped = Catch([&](graph::SeriesMap& chart) {
    StepReader file(compressed, 1 + compressed.size() % 37);
    graph::GzipReader reader(file, 16 + gzipCut);
    // Half the inputs read the text with the single-thread reader, the
    // others through pieces on the reading thread; both in small reads, so
    // that reads end all over the text.
    // The single-thread reader searches an unfinished line again with each
    // read, so the filler's line takes reads of kilobytes there.
    PooledMemory memory(pool);
    size_t chunk = 1 + gzipCut % 61;
    if (gzipCut % 2 == 0)
      graph::LoadCsv(source, reader, chart, memory, chunk * (filled ? 1024 : 1));
    else
      graph::LoadCsvPieces(source, reader, chart, memory, {0, chunk * scale});
  });
  FUZZ_CHECK(SamePrinted(unzipped, single));
  FUZZ_CHECK(SameSeries(unzipped.chart, chart));

  std::vector<std::string_view> lines = ReadableLines(bytes);
  size_t skipped = static_cast<size_t>(std::clamp<int64_t>(source.SkipRows, 0, int64_t(lines.size())));
  size_t dataLines = lines.size() - skipped;

  // The earlier definition of "taken" stays whatever this file names.
  auto taken = chart.find("taken");
  FUZZ_CHECK(taken != chart.end());
  auto* constant = dynamic_cast<const graph::DataSeriesConst*>(taken->second.get());
  FUZZ_CHECK(constant != nullptr && constant->value == kTakenValue);

  // Every column name gets, line by line, the values of its positions in
  // position order; a file without data lines registers no column.
  std::vector<std::string> registered;
  for (const std::string& name : source.ColumnNames) {
    if (name.empty() || name == "taken" || dataLines == 0) continue;
    if (std::find(registered.begin(), registered.end(), name) != registered.end()) continue;
    registered.push_back(name);
    std::vector<float> expected;
    for (size_t line = skipped; line < lines.size(); ++line)
      for (size_t k = 0; k < source.ColumnNames.size(); ++k)
        if (source.ColumnNames[k] == name) expected.push_back(FieldValue(lines[line], k));
    const std::vector<float>& values = ColumnValues(chart, name);
    FUZZ_CHECK(values.size() == expected.size());
    for (size_t i = 0; i < values.size(); ++i) FUZZ_CHECK(SameFloat(values[i], expected[i]));
  }

  // The row name series: line numbers counted over the whole file plus the
  // offset, unless the name is taken (then the earlier series stays).
  size_t expectedSeries = 1 + registered.size();
  bool rowNameFree = !source.RowName.empty() && source.RowName != "taken" &&
                     std::find(registered.begin(), registered.end(), source.RowName) == registered.end();
  if (rowNameFree) {
    ++expectedSeries;
    const std::vector<float>& rows = ColumnValues(chart, source.RowName);
    FUZZ_CHECK(rows.size() == dataLines);
    for (size_t i = 0; i < rows.size(); ++i)
      FUZZ_CHECK(SameFloat(rows[i], static_cast<float>(int64_t(skipped + i + 1)) + source.RowOffset));
  }
  FUZZ_CHECK(chart.size() == expectedSeries);
  return 0;
}
