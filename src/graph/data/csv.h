// Loading CSV files into the chart's series. Columns are identified by their
// position in the line and named by the configuration; each becomes a
// DataSeriesArr without a GL buffer. No GL calls are made here.
//
// The same reader serves files, buffers in memory and streams, so every way
// in takes one code path: bytes arrive in chunks through a ByteReader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "graph/data/config.h"
#include "graph/data/memory_budget.h"
#include "graph/data/series.h"
#include "korvo/result.h"

namespace graph {

// The longest line the reader takes, in bytes before its line feed (a
// carriage return before the line feed counts). A longer line stops reading.
inline constexpr size_t kMaxLineBytes = 65535;

// Where CSV bytes come from.
class ByteReader {
 public:
  virtual ~ByteReader() = default;
  // Reads up to size bytes into buffer: how many were read, 0 at the end,
  // or the reason reading failed.
  virtual korvo::Result<size_t> Read(char* buffer, size_t size) = 0;
};

// Reads a file descriptor, which it closes when it is destroyed; a read
// interrupted by a signal is tried again.
class FileReader : public ByteReader {
 public:
  explicit FileReader(int descriptor) : descriptor_(descriptor) {}
  ~FileReader() override;
  FileReader(const FileReader&) = delete;
  FileReader& operator=(const FileReader&) = delete;
  korvo::Result<size_t> Read(char* buffer, size_t size) override;

 private:
  int descriptor_;
};

// Reads CSV text from reader and adds its columns to Data, as addToChart does
// for source.Filename (which here only names the text in messages):
// - lines end at a line feed, a carriage return just before it is dropped
//   (one at the end of a last line without a line feed stays in its
//   field); the first SkipRows lines (empty ones too) are skipped;
// - with Header, the first line after them that is not a comment is the
//   header: its fields name the columns unless ColumnNames does;
// - with Comment, lines that start with its character are skipped (not
//   data lines; they are counted in line numbers);
// - field k of a data line goes to ColumnNames[k] as a number (numparse.h),
//   split and read by the source's dialect (csv_dialect.h): a missing
//   string reads NaN without a message;
//   a field that does not parse prints "Parse line <n> col <k> as float
//   failed" and stands as 0; a missing field is 0 silently;
// - a field of a column that source.Times names is read as a time stamp
//   and kept whole until the chart's origin is known (time_columns.h): the
//   column is stored as a PendingTimeSeries; a field that is neither a
//   time nor missing is NaN, and the column's first such line prints
//   "<file>: line <n> col <k>: not a time for format <format>";
// - a line longer than kMaxLineBytes or a read error stops reading with the
//   line "Stopped reading <file> at line <n>: <reason>"; the lines before it
//   are kept;
// - so does a data line whose values do not fit: the values are taken from
//   memory, and when the budget or the system refuses a block, reading
//   stops with "Stopped reading <file> at line <n>: out of memory";
// - each column (when the file had a data line at all) and the RowName
//   series (line numbers plus RowOffset, empty without data lines) is
//   stored unless Data holds its name already, which prints "Multiple data
//   sources called <name> (ignoring [row name ]definition from <file> )".
// Messages come out in line order, one line each; names in them are escaped
// (korvo/escape.h).
void LoadCsv(const CSVSource& source, ByteReader& reader, SeriesMap& Data, MemoryBudget& memory);

// LoadCsv reading reader in reads of at most chunkBytes (at least one)
// instead of 1 MiB: the same lines, values and messages, with the reads
// ending elsewhere in the text. The buffer holds a read and the unfinished
// line before it: chunkBytes + kMaxLineBytes at most, less while lines are
// shorter than a chunk.
void LoadCsv(const CSVSource& source, ByteReader& reader, SeriesMap& Data, MemoryBudget& memory, size_t chunkBytes);

// LoadCsv with MemoryBudget::Available().
void LoadCsv(const CSVSource& source, ByteReader& reader, SeriesMap& Data);

// LoadCsv on bytes in memory.
void LoadCsvBytes(const CSVSource& source, std::string_view bytes, SeriesMap& Data);
void LoadCsvBytes(const CSVSource& source, std::string_view bytes, SeriesMap& Data, MemoryBudget& memory);

// LoadCsv on a stream, read until its end; a stream that goes bad before its
// end is a read error.
void LoadCsvStream(const CSVSource& source, std::istream& stream, SeriesMap& Data);

// The distinct non-empty names of source.ColumnNames, first occurrence
// first: the columns CsvLines::TakeParsed fills, in this order.
std::vector<std::string> CsvColumnNames(const CSVSource& source);

// A message that CsvLines holds back: "Parse line <line> col <column> as
// float failed", or, when reason is set, "Stopped reading <file> at line
// <line>: <reason>".
struct CsvNote {
  int64_t line;
  size_t column;
  std::string reason;
  bool time = false;  // "<file>: line <line> col <column>: not a time for format <format>" (time_columns.h)
};

// Room claimed in a file's columns for the values of lines data lines
// parsed apart: where they go in each column, by CsvColumnNames.
struct CsvRoom {
  int64_t lines = 0;
  std::vector<float*> columns;
};

// The CSV reader of LoadCsv on runs of lines handed in by the caller, so
// that parts of a file can be parsed apart (on other threads, or as a file
// grows) and joined in file order with the same values, line numbers and
// messages as one pass. Not thread-safe itself; separate CsvLines may run
// on separate threads at once (MemoryBudget is shared safely).
// source and memory must outlive it.
class CsvLines {
 public:
  // A whole file from its first line on: SkipRows lines are skipped and
  // messages are printed as they arise, as LoadCsv does.
  static CsvLines File(const CSVSource& source, MemoryBudget& memory);
  // Data lines numbered from firstLine on, parsed into fresh columns:
  // SkipRows is not applied and messages are held back (notes).
  static CsvLines Run(const CSVSource& source, MemoryBudget& memory, int64_t firstLine);

  CsvLines(CsvLines&&) noexcept;
  CsvLines& operator=(CsvLines&&) noexcept;
  ~CsvLines();

  // Parses the lines in [first, last). Text after the last line feed is a
  // line only when fileEnd; otherwise it is left for the next call, which
  // must start with it. Returns where that unfinished line starts (last if
  // none), or nullptr when reading stopped (a line longer than
  // kMaxLineBytes, or no memory for its values); nothing is parsed after a
  // stop.
  const char* Parse(const char* first, const char* last, bool fileEnd);

  // Claims room for the values of lines data lines after those parsed or
  // claimed so far, for a run parsed apart into it (Restart) and joined
  // later (Append), which then copies nothing, and puts it in room: false,
  // claiming nothing, when the budget or the system refuses a block.
  bool Claim(int64_t lines, CsvRoom& room);

  // Ends reading with "Stopped reading <file> at line <n>: <reason>" for
  // the line after those parsed (a read error).
  void Stop(const std::string& reason);

  // Stop, after giving back the room of every claim not joined yet (a run
  // that ran out of memory, a piece never parsed): no run may still be
  // writing into it. Nothing happens once this has stopped.
  void GiveBackAndStop(const std::string& reason);

  // Joins a run that holds the lines right after these, parsed with
  // firstLine 1 into the oldest room claimed and not joined yet: its line
  // numbers are shifted to follow these lines and its held messages are
  // given (printed, or held here) in order. Nothing is joined once this has
  // stopped. When next had stopped, this stops too and gives back the room
  // after next's lines and every later claim, so no run may still be
  // writing into those.
  void Append(const CsvLines& next);

  // Starts over with data lines numbered from firstLine, as a fresh Run
  // would, but keeps the memory of the columns for the new values.
  void Restart(int64_t firstLine);

  // Starts over with data lines numbered from firstLine whose values go to
  // room, which holds exactly the lines parsed next (a run does not grow):
  // a run that gets more lines stops there, out of memory.
  void Restart(int64_t firstLine, const CsvRoom& room);

  // Moves out the values of the data lines parsed since the last take (or
  // Restart), for a reader that uses them as they come instead of
  // Register: appends them to columns, one list per CsvColumnNames entry
  // (resized to that count if need be), and, when source.RowName is set,
  // their line numbers plus RowOffset to rownumbers. Lines parsed later go
  // on with the numbering; the columns keep memory for them.
  void TakeParsed(std::vector<std::vector<float>>& columns, std::vector<float>& rownumbers);

  // True once reading stopped (Parse returned nullptr, Stop, or Append of a
  // run that had stopped).
  bool stopped() const;
  // Lines parsed so far, skipped ones included.
  int64_t lines() const;
  // The messages held back, in line order (Run only).
  const std::vector<CsvNote>& notes() const;
  // A File of a source with Header whose header line has not come yet.
  bool HeaderPending() const;
  // The series names by field position: ColumnNames, or the header's.
  const std::vector<std::string>& ColumnNames() const;

  // Stores the columns and the RowName series in Data as LoadCsv does,
  // printing what is already there. Call once, at the end. The columns are
  // made into series on up to threads threads at once.
  void Register(SeriesMap& Data, unsigned threads = 1);

  struct State;

 private:
  explicit CsvLines(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

// Opens a data file, the configuration or a CSV file, for reading: the
// descriptor (reads block as usual; the caller closes it), or the error
// "open <name>: <reason>" with the name escaped. Guards both files share:
// a name holding a NUL byte is refused ("Invalid argument") rather than
// opening the file named by its part before the NUL; a named pipe is opened
// without waiting for a writer, so one without a writer reads as empty; a
// character or block device is refused ("a device, not a file").
korvo::Result<int> OpenDataFile(const std::string& path);

// The whole content of a data file opened with OpenDataFile; a read error
// gives "read <name>: <reason>".
korvo::Result<std::string> ReadWholeDataFile(const std::string& path);

}  // namespace graph
