// Feeding a followed file's bytes to the CSV line parser in whole lines.
#include "graph/data/follow_parse.h"

#include <utility>

namespace graph {

bool FollowBatch::Empty() const {
  if (restart || !rownumbers.empty()) return false;
  for (const std::vector<float>& column : columns)
    if (!column.empty()) return false;
  return true;
}

void FollowBatch::Append(FollowBatch later) {
  const uint64_t bytes = bytesread + later.bytesread;
  if (later.restart) {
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

void FollowParse::Feed(std::string_view bytes, FollowBatch& batch) {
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
  lines_.TakeParsed(batch.columns, batch.rownumbers);
}

void FollowParse::Restart() {
  lines_.Restart(1);
  pending_.clear();
}

}  // namespace graph
