// The appending parse of a followed CSV file: its bytes arrive in pieces as
// the file grows, and only complete lines are parsed, with the rules,
// messages and line numbers of a parse of the whole file at once (csv.h).
// A last line without its line feed waits for it. Pure logic, no GL.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "graph/data/config.h"
#include "graph/data/csv.h"
#include "graph/data/memory_budget.h"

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
};

class FollowParse {
 public:
  explicit FollowParse(CSVSource source)
      : source_(std::move(source)), lines_(CsvLines::File(source_, memory_)) {}
  // The line reader keeps references to the source and the budget.
  FollowParse(const FollowParse&) = delete;
  FollowParse& operator=(const FollowParse&) = delete;

  // Parses the lines that bytes completes, appending their values to batch;
  // an unfinished last line is kept for the next call. A piece of line
  // longer than kMaxLineBytes stops the parse as it stops a whole parse.
  void Feed(std::string_view bytes, FollowBatch& batch);

  // Forgets all lines: the next byte is the first of the file.
  void Restart();

  // How many lines were parsed or skipped so far.
  int64_t LinesRead() const { return lines_.lines(); }

 private:
  CSVSource source_;
  // A followed file's values are handed on as they come, never kept here
  // for long: no budget applies to them.
  MemoryBudget memory_{UINT64_MAX};
  CsvLines lines_;       // the whole file's reader, which prints its messages
  std::string pending_;  // the bytes of an unfinished line
};

}  // namespace graph
