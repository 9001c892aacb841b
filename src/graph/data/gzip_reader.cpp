// Decompressing gzip streams with zlib, member after member.
#include "graph/data/gzip_reader.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>

namespace graph {

bool StartsWithGzipMagic(std::string_view bytes) { return bytes.size() >= 2 && bytes[0] == '\x1f' && bytes[1] == '\x8b'; }

// At least one input byte is asked for, since a source read of 0 bytes would be taken for the end.
// inputBytes_ must stay declared before input_, whose allocation uses it.
GzipReader::GzipReader(ByteReader& source, size_t inputBytes, SourceEnd end)
    : source_(source), inputBytes_(std::max<size_t>(inputBytes, 1)), input_(new char[inputBytes_]), end_(end) {
  // 16 + MAX_WBITS: a gzip header and trailer around the deflate data.
  inflateInit2(&stream_, 16 + MAX_WBITS);
}

GzipReader::~GzipReader() { inflateEnd(&stream_); }

korvo::Result<size_t> GzipReader::Read(char* buffer, size_t size) {
  const unsigned want = static_cast<unsigned>(std::min<size_t>(size, UINT_MAX));
  stream_.next_out = reinterpret_cast<Bytef*>(buffer);
  stream_.avail_out = want;
  // Loops until some output exists: a header or an empty member yields none, and returning 0 then
  // would look like the end of the data.
  while (stream_.avail_out == want && want > 0) {
    if (stream_.avail_in == 0) {
      if (sourceEnd_) {
        if (inMember_) return korvo::Fail("compressed data ends early");
        return 0;
      }
      korvo::Result<size_t> got = source_.Read(input_.get(), inputBytes_);
      if (!got) return korvo::Fail(got.error());
      if (*got == 0) {
        // Returns 0 with inMember_ and the inflate state kept, so the next Read resumes in
        // mid-member.
        if (end_ == SourceEnd::SoFar) break;
        sourceEnd_ = true;
        continue;
      }
      stream_.next_in = reinterpret_cast<Bytef*>(input_.get());
      stream_.avail_in = static_cast<unsigned>(*got);
    }
    // Bytes after the end of a member start the next one.
    if (!inMember_) {
      // After Z_STREAM_END zlib decodes nothing more until it is reset; the reset leaves next_in
      // and avail_in alone, so input already read is kept.
      inflateReset(&stream_);
      inMember_ = true;
    }
    // Z_BUF_ERROR only means that no progress was possible, so it is not treated as damage.
    int status = inflate(&stream_, Z_NO_FLUSH);
    if (status == Z_STREAM_END) {
      inMember_ = false;
    } else if (status == Z_MEM_ERROR) {
      return korvo::Fail("out of memory");
    } else if (status != Z_OK && status != Z_BUF_ERROR) {
      return korvo::Fail(std::string("bad compressed data: ") + (stream_.msg ? stream_.msg : "unknown error"));
    }
  }
  return want - stream_.avail_out;
}

korvo::Result<size_t> PrefixedReader::Read(char* buffer, size_t size) {
  if (prefix_.empty()) return source_.Read(buffer, size);
  // A read never spans prefix and source, so it may return fewer bytes than asked.
  size_t count = std::min(size, prefix_.size());
  std::memcpy(buffer, prefix_.data(), count);
  prefix_.remove_prefix(count);
  return count;
}

}  // namespace graph
