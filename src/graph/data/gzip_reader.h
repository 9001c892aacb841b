// Reading gzip-compressed CSV files: the bytes of a file that starts with
// the gzip magic are handed on decompressed, so that the loader sees the
// text the file was made from. No GL calls.
#pragma once

#include <zlib.h>

#include <cstddef>
#include <memory>
#include <string_view>

#include "graph/data/csv.h"
#include "korvo/result.h"

namespace graph {

// True when bytes start with the two magic bytes of a gzip stream.
bool StartsWithGzipMagic(std::string_view bytes);

// The decompressed content of the gzip stream that source yields. Members
// one after the other (as `cat a.gz b.gz` makes) read as one text. A
// stream that is damaged (zlib's reason: "bad compressed data: <reason>"),
// that ends inside a member ("compressed data ends early") or whose source
// fails (its reason) fails the read; the bytes before it were handed out.
class GzipReader : public ByteReader {
 public:
  // What a read of 0 bytes from the source means: the end of the stream,
  // or only the end of what the source holds so far (a file that grows):
  // then Read returns 0, even inside a member, and the next Read asks the
  // source again.
  enum class SourceEnd { Final, SoFar };

  // Reads source in reads of at most inputBytes (at least one).
  explicit GzipReader(ByteReader& source, size_t inputBytes = 64 << 10, SourceEnd end = SourceEnd::Final);
  ~GzipReader() override;
  GzipReader(const GzipReader&) = delete;
  GzipReader& operator=(const GzipReader&) = delete;

  korvo::Result<size_t> Read(char* buffer, size_t size) override;

 private:
  ByteReader& source_;
  z_stream stream_{};
  size_t inputBytes_;
  std::unique_ptr<char[]> input_;
  SourceEnd end_;
  bool inMember_ = false;    // inside a member: its end has not come yet
  bool sourceEnd_ = false;   // the source has no more bytes
};

// Hands out prefix first, then what source yields: bytes read to look at a
// file's start are not lost.
class PrefixedReader : public ByteReader {
 public:
  PrefixedReader(std::string_view prefix, ByteReader& source) : prefix_(prefix), source_(source) {}
  korvo::Result<size_t> Read(char* buffer, size_t size) override;

 private:
  std::string_view prefix_;
  ByteReader& source_;
};

}  // namespace graph
