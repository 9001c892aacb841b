// The progress line of a long load: while a large file is read, one line
// on standard error says how far it got, so that a load of seconds does not
// look like a hang. Written only to a terminal; standard output (the
// messages) is never touched. No GL calls.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "graph/data/csv.h"
#include "korvo/result.h"

namespace graph {

// Reads source and counts its bytes. Once `after` has passed since it was
// made, and when terminal is a terminal, it keeps the line
// "<name> <p>% <r> MB/s" on terminal (p: the percentage of fileBytes read,
// r: 10^6 bytes per second so far; without a size, fileBytes 0,
// "<name> <m> MB <r> MB/s" with m the 10^6 bytes read), redrawn in place at most 10 times a
// second; the line is erased when the reader goes. Nothing is written when
// terminal is not a terminal. Use from one thread.
class ProgressReader : public ByteReader {
 public:
  ProgressReader(ByteReader& source, std::string name, uint64_t fileBytes, int terminal,
                 std::chrono::milliseconds after = std::chrono::seconds(1));
  ~ProgressReader() override;
  ProgressReader(const ProgressReader&) = delete;
  ProgressReader& operator=(const ProgressReader&) = delete;

  korvo::Result<size_t> Read(char* buffer, size_t size) override;

 private:
  void Draw(std::chrono::steady_clock::time_point now);

  ByteReader& source_;
  std::string name_;  // escaped
  uint64_t fileBytes_;
  int terminal_;  // -1 when it is none
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point firstDraw_;
  std::chrono::steady_clock::time_point lastDraw_;
  uint64_t read_ = 0;
  bool drawn_ = false;
};

}  // namespace graph
