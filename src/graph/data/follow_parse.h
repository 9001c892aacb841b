// The appending parse of a followed CSV file: its bytes arrive in pieces as
// the file grows, and only complete lines are parsed, with the rules,
// messages and line numbers of a parse of the whole file at once (csv.h).
// A last line without its line feed waits for it. A file that starts with
// the gzip magic is decompressed as it arrives (gzip_reader.h). Pure logic,
// no GL.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "graph/data/config.h"
#include "graph/data/csv.h"
#include "graph/data/gzip_reader.h"
#include "graph/data/memory_budget.h"
#include "graph/data/time_columns.h"

namespace graph {

// The values one followed source gained since they were last taken.
struct FollowBatch {
  // The file was truncated or replaced: its series start empty again, and
  // the values below are the new file's from its first line.
  bool restart = false;
  std::vector<std::vector<float>> columns;  // by CsvColumnNames of the source
  std::vector<float> rownumbers;            // the RowName series' values
  uint64_t bytesread = 0;                   // bytes read from the file for these values

  // Whether the batch changes anything.
  bool Empty() const;
  // Adds a later batch of the same source: a restart drops what came before.
  void Append(FollowBatch later);

  // The data lines whose values the batch holds: each gives one value to
  // every column, and one line number when there are line numbers.
  size_t Lines() const;
  // Values in all, of every column and the line numbers.
  size_t Values() const;
  // Moves the values of the first lines lines (all if there are fewer) out
  // into a batch of their own, which takes the restart and its share of
  // the bytes read; this batch keeps the lines after them.
  FollowBatch TakeFront(size_t lines);
};

// What a followed file holds, by its first bytes: gzip data when they are
// the two bytes of the gzip magic, text otherwise; undecided while there
// is no byte, or only a first byte of the magic, which text may start with
// too.
enum class FollowedKind { Undecided, Text, Gzip };
FollowedKind KindOfStart(std::string_view start);

class FollowParse {
 public:
  // origin: where the time columns' seconds count from (time_columns.h);
  // none for a source without Times.
  explicit FollowParse(CSVSource source, std::shared_ptr<FollowedOrigin> origin = nullptr)
      : source_(std::move(source)), origin_(std::move(origin)), lines_(CsvLines::File(source_, memory_)) {}
  // The line reader keeps references to the source and the budget.
  FollowParse(const FollowParse&) = delete;
  FollowParse& operator=(const FollowParse&) = delete;

  // Parses the lines that bytes completes, appending their values to batch;
  // an unfinished last line is kept for the next call. A piece of line
  // longer than kMaxLineBytes stops the parse as it stops a whole parse.
  // Gzip data is decompressed first, in whatever pieces its members come:
  // a line is parsed once its line feed is decompressed, and damaged data
  // stops the parse with the message of a whole load ("bad compressed
  // data: <reason>"), the lines before it kept.
  void Feed(std::string_view bytes, FollowBatch& batch);

  // Forgets all lines: the next byte is the first of the file.
  void Restart();

  // How many lines were parsed or skipped so far.
  int64_t LinesRead() const { return lines_.lines(); }

  // What the bytes fed since the start say the file is.
  FollowedKind kind() const { return kind_; }

 private:
  // The compressed bytes of one Feed, as the gzip reader's source.
  class Compressed : public ByteReader {
   public:
    std::string_view rest;
    korvo::Result<size_t> Read(char* buffer, size_t size) override;
  };

  void FeedText(std::string_view text, FollowBatch& batch);
  void FeedCompressed(std::string_view bytes, FollowBatch& batch);

  // Moves the parsed values into batch, time columns as seconds.
  void TakeParsed(FollowBatch& batch);

  CSVSource source_;
  std::shared_ptr<FollowedOrigin> origin_;
  // A followed file's values are handed on as they come, never kept here
  // for long: no budget applies to them.
  MemoryBudget memory_{UINT64_MAX};
  CsvLines lines_;       // the whole file's reader, which prints its messages
  std::string pending_;  // the bytes of an unfinished line
  FollowedKind kind_ = FollowedKind::Undecided;
  std::string start_;  // a first byte that may begin the gzip magic
  Compressed compressed_;
  std::unique_ptr<GzipReader> unzip_;  // gzip files only
  std::unique_ptr<char[]> text_;       // what unzip_ gave, gzip files only
};

}  // namespace graph
