// Feeding a followed file's bytes to the CSV line parser in whole lines,
// through the gzip reader first when the file is compressed.
#include "graph/data/follow_parse.h"

#include <algorithm>
#include <utility>

namespace graph {

namespace {

// What the gzip reader hands on at once: one read of decompressed text.
constexpr size_t kTextBytes = 256 << 10;

}  // namespace

FollowedKind KindOfStart(std::string_view start) {
  if (start.empty() || start == "\x1f") return FollowedKind::Undecided;
  return StartsWithGzipMagic(start) ? FollowedKind::Gzip : FollowedKind::Text;
}

bool FollowBatch::Empty() const {
  if (restart || !rownumbers.empty()) return false;
  for (const std::vector<float>& column : columns)
    if (!column.empty()) return false;
  return true;
}

void FollowBatch::Append(FollowBatch later) {
  const uint64_t bytes = bytesread + later.bytesread;
  if (later.restart || Empty()) {
    *this = std::move(later);
    bytesread = bytes;
    return;
  }
  if (columns.size() < later.columns.size()) columns.resize(later.columns.size());
  for (size_t i = 0; i < later.columns.size(); ++i)
    columns[i].insert(columns[i].end(), later.columns[i].begin(), later.columns[i].end());
  rownumbers.insert(rownumbers.end(), later.rownumbers.begin(), later.rownumbers.end());
  bytesread = bytes;
}

size_t FollowBatch::Lines() const {
  size_t lines = rownumbers.size();
  for (const std::vector<float>& column : columns) lines = std::max(lines, column.size());
  return lines;
}

size_t FollowBatch::Values() const {
  size_t values = rownumbers.size();
  for (const std::vector<float>& column : columns) values += column.size();
  return values;
}

FollowBatch FollowBatch::TakeFront(size_t lines) {
  const size_t all = Lines();
  if (lines >= all) return std::exchange(*this, {});
  FollowBatch front;
  front.restart = std::exchange(restart, false);
  const uint64_t share = all == 0 ? 0 : bytesread / all * lines + bytesread % all * lines / all;
  front.bytesread = share;
  bytesread -= share;
  auto split = [lines](std::vector<float>& from, std::vector<float>& to) {
    const size_t count = std::min(lines, from.size());
    to.assign(from.begin(), from.begin() + ptrdiff_t(count));
    from.erase(from.begin(), from.begin() + ptrdiff_t(count));
  };
  front.columns.resize(columns.size());
  for (size_t i = 0; i < columns.size(); ++i) split(columns[i], front.columns[i]);
  split(rownumbers, front.rownumbers);
  return front;
}

korvo::Result<size_t> FollowParse::Compressed::Read(char* buffer, size_t size) {
  const size_t count = std::min(size, rest.size());
  rest.copy(buffer, count);
  rest.remove_prefix(count);
  return count;
}

void FollowParse::Feed(std::string_view bytes, FollowBatch& batch) {
  if (lines_.stopped()) return;
  std::string joined;
  if (kind_ == FollowedKind::Undecided) {
    // The first byte alone does not tell: it waits for the second.
    if (!start_.empty()) {
      joined = std::exchange(start_, {});
      joined.append(bytes);
      bytes = joined;
    }
    kind_ = KindOfStart(bytes);
    if (kind_ == FollowedKind::Undecided) {
      start_.assign(bytes);
      return;
    }
    if (kind_ == FollowedKind::Gzip) {
      unzip_ = std::make_unique<GzipReader>(compressed_, 64 << 10, GzipReader::SourceEnd::SoFar);
      text_.reset(new char[kTextBytes]);
    }
  }
  if (kind_ == FollowedKind::Gzip)
    FeedCompressed(bytes, batch);
  else
    FeedText(bytes, batch);
}

void FollowParse::FeedCompressed(std::string_view bytes, FollowBatch& batch) {
  compressed_.rest = bytes;
  while (!lines_.stopped()) {
    korvo::Result<size_t> got = unzip_->Read(text_.get(), kTextBytes);
    if (!got) {
      // As a whole load: the unfinished line before the damage is lost.
      lines_.Stop(got.error().text);
      pending_.clear();
      break;
    }
    // The reader gives nothing more once it has taken every byte fed.
    if (*got == 0) break;
    FeedText(std::string_view(text_.get(), *got), batch);
  }
  compressed_.rest = {};
}

void FollowParse::FeedText(std::string_view bytes, FollowBatch& batch) {
  if (lines_.stopped()) return;
  // The reader takes whole lines: an unfinished one waits in pending_ for
  // its line feed. Only that line is copied; the others are parsed where
  // they were read.
  auto parse = [this](std::string_view text) { lines_.Parse(text.data(), text.data() + text.size(), false); };
  const size_t last = bytes.rfind('\n');
  if (last == std::string_view::npos) {
    pending_.append(bytes);
  } else {
    std::string_view whole = bytes.substr(0, last + 1);
    if (!pending_.empty()) {
      // The unfinished line ends with the first line feed of this piece.
      const size_t first = whole.find('\n');
      pending_.append(whole.substr(0, first + 1));
      parse(pending_);
      whole.remove_prefix(first + 1);
    }
    parse(whole);
    pending_.assign(bytes.substr(last + 1));
  }
  // A whole parse stops once the bytes after the last line feed exceed the
  // longest line; so does the reader when given them as they are.
  if (pending_.size() > kMaxLineBytes) {
    parse(pending_);
    pending_.clear();
  }
  TakeParsed(batch);
}

void FollowParse::TakeParsed(FollowBatch& batch) {
  if (source_.Times.empty()) return lines_.TakeParsed(batch.columns, batch.rownumbers);
  std::vector<std::size_t> from;
  for (const std::vector<float>& column : batch.columns) from.push_back(column.size());
  lines_.TakeParsed(batch.columns, batch.rownumbers);
  if (!origin_) origin_ = std::make_shared<FollowedOrigin>(std::nullopt);
  CSVSource named = source_;
  named.ColumnNames = lines_.ColumnNames();
  FollowedStampsToSeconds(source_, CsvColumnNames(named), batch.columns, from, *origin_);
}

void FollowParse::Restart() {
  lines_.Restart(1);
  pending_.clear();
  kind_ = FollowedKind::Undecided;
  start_.clear();
  unzip_.reset();
  text_.reset();
}

}  // namespace graph
