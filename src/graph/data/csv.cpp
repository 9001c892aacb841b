// The CSV loader. Files of hundreds of megabytes are common, so the loader
// reads fixed chunks (never the whole file), resolves each field position to
// its column once per source, and grows columns in blocks instead of
// reallocating, so that memory stays near the size of the values themselves.
// Blocks come from a memory budget; when it or the system refuses one, the
// load stops before the line that needed it.
#include "graph/data/csv.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <deque>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "graph/data/csv_dialect.h"
#include "graph/data/csv_file.h"
#include "graph/data/memory_budget.h"
#include "graph/data/numparse.h"
#include "graph/data/time_columns.h"
#include "korvo/escape.h"
#include "korvo/print.h"

namespace graph {

namespace {

constexpr size_t kChunkBytes = 1 << 20;
constexpr size_t kFirstBlockValues = 1024;      // room for the first 1000 values
constexpr size_t kLargestBlockValues = 1 << 20;  // 4 MiB blocks once a column is long
constexpr size_t kHugePageBytes = 2 << 20;

// Asks for huge pages on the whole huge pages inside [start, start + bytes),
// memory not yet touched, so that filling it takes few page faults.
void AdviseHugePages(void* start, size_t bytes) {
  uintptr_t first = (reinterpret_cast<uintptr_t>(start) + kHugePageBytes - 1) / kHugePageBytes * kHugePageBytes;
  uintptr_t last = (reinterpret_cast<uintptr_t>(start) + bytes) / kHugePageBytes * kHugePageBytes;
  if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

// A column while it is being read: values in blocks of doubling size, mapped
// straight from the system so that freeing one returns its memory at once.
// Large blocks sit on huge-page boundaries and ask for huge pages, which
// saves most page faults on long columns. Room is made for whole lines
// (perLine values each, one per field position of the column's name), so
// a line never stops half stored.
class ColumnBuilder {
 public:
  ColumnBuilder(size_t perLine, MemoryBudget& memory) : perLine_(perLine), memory_(memory) {}
  ColumnBuilder(const ColumnBuilder&) = delete;
  ColumnBuilder& operator=(const ColumnBuilder&) = delete;
  ~ColumnBuilder() {
    for (const Block& block : blocks_) Unmap(block);
  }

  // The caller has made room (RoomLines, Grow).
  void Append(float value) { *next_++ = value; }

  // How many more lines fit without growing.
  size_t RoomLines() const { return static_cast<size_t>(end_ - next_) / perLine_; }

  // Adds a block taken from the budget, with room for at least lines lines:
  // false, adding nothing, when the budget or the system refuses it.
  bool Grow(size_t lines = 1) {
    if (lent_) return false;
    size_t capacity = blocks_.empty() ? kFirstBlockValues : std::min(blocks_.back().capacity * 2, kLargestBlockValues);
    // Whole pages, so that a block can be unmapped alone.
    capacity = std::max(capacity, (lines * perLine_ + kFirstBlockValues - 1) / kFirstBlockValues * kFirstBlockValues);
    size_t bytes = capacity * sizeof(float);
    if (!memory_.Take(bytes)) return false;
    bool huge = bytes >= kHugePageBytes;
    size_t mapped = huge ? bytes + kHugePageBytes : bytes;
    char* start = static_cast<char*>(memory_.Map(mapped));
    if (start == nullptr) return false;
    if (huge) {
      // Trim the mapping to a huge-page aligned block of exactly bytes.
      uintptr_t address = reinterpret_cast<uintptr_t>(start);
      char* aligned = start + ((kHugePageBytes - address % kHugePageBytes) % kHugePageBytes);
      if (aligned != start) munmap(start, aligned - start);
      if (char* tail = aligned + bytes; tail != start + mapped) munmap(tail, start + mapped - tail);
      madvise(aligned, bytes, MADV_HUGEPAGE);
      start = aligned;
    }
    if (!blocks_.empty()) {
      blocks_.back().used = static_cast<size_t>(next_ - blocks_.back().values);
      full_ += blocks_.back().used;
    }
    blocks_.push_back({reinterpret_cast<float*>(start), capacity, 0});
    next_ = blocks_.back().values;
    end_ = next_ + capacity;
    return true;
  }

  // Room for lines more lines in one stretch, for values written there by
  // others (a run of lines parsed apart): where it starts, or nullptr when
  // the budget or the system refuses a block. When the stretch does not fit
  // in the last block, the rest of that block stays unused.
  float* Claim(size_t lines) {
    if (lines > 0 && RoomLines() < lines && !Grow(lines)) return nullptr;
    float* start = next_;
    next_ += lines * perLine_;
    return start;
  }

  // Stores values from now on in room for lines lines at values, claimed
  // from another column (Claim): the column's own blocks are released, and
  // it does not grow, as the room was claimed for exactly its lines.
  void Lend(float* values, size_t lines) {
    for (const Block& block : blocks_) Unmap(block);
    blocks_.clear();
    full_ = 0;
    next_ = values;
    end_ = values + lines * perLine_;
    lent_ = true;
  }

  // Where the column ends now, for Back.
  struct Mark {
    size_t blocks;
    float* next;
    float* end;
    size_t full;
  };
  Mark Here() const { return {blocks_.size(), next_, end_, full_}; }

  // Drops what was added after mark.
  void Back(const Mark& mark) {
    for (; blocks_.size() > mark.blocks; blocks_.pop_back()) Unmap(blocks_.back());
    next_ = mark.next;
    end_ = mark.end;
    full_ = mark.full;
  }

  // Keeps the first lines lines of the stretch claimed at start, dropping
  // the rest of it and every later claim; claimed is where the column
  // ended right after that claim.
  void KeepClaimed(const Mark& claimed, float* start, size_t lines) {
    Back(claimed);
    next_ = start + lines * perLine_;
  }

  // Empties the column for new values, keeping its largest block so that
  // filling it again takes no new memory.
  void Clear() {
    lent_ = false;
    if (blocks_.empty()) {
      next_ = end_ = nullptr;
      return;
    }
    auto largest = std::max_element(blocks_.begin(), blocks_.end(),
                                    [](const Block& a, const Block& b) { return a.capacity < b.capacity; });
    Block kept = *largest;
    for (const Block& block : blocks_)
      if (block.values != kept.values) Unmap(block);
    blocks_.assign(1, {kept.values, kept.capacity, 0});
    next_ = kept.values;
    end_ = kept.values + kept.capacity;
    full_ = 0;
  }

  // Appends the values to values and empties the column, keeping its
  // largest block for the next ones (Clear).
  void MoveInto(std::vector<float>& values) {
    for (size_t i = 0; i < blocks_.size(); ++i) {
      const float* stop = i + 1 == blocks_.size() ? next_ : blocks_[i].values + blocks_[i].used;
      values.insert(values.end(), static_cast<const float*>(blocks_[i].values), stop);
    }
    Clear();
  }

  // Moves the values into a list of exactly their number, releasing each
  // block once it is copied, so the peak stays near one copy of the values.
  std::vector<float> Take() {
    std::vector<float> values;
    values.reserve(full_ + (blocks_.empty() ? 0 : next_ - blocks_.back().values));
    AdviseHugePages(values.data(), values.capacity() * sizeof(float));
    for (size_t i = 0; i < blocks_.size(); ++i) {
      const Block& block = blocks_[i];
      const float* stop = i + 1 == blocks_.size() ? next_ : block.values + block.used;
      values.insert(values.end(), static_cast<const float*>(block.values), stop);
      Unmap(block);
    }
    blocks_.clear();
    next_ = end_ = nullptr;
    full_ = 0;
    return values;
  }

 private:
  struct Block {
    float* values;
    size_t capacity;
    size_t used;  // values stored, set once the next block is added
  };

  void Unmap(const Block& block) { memory_.Unmap(block.values, block.capacity * sizeof(float)); }

  size_t perLine_;
  MemoryBudget& memory_;
  std::vector<Block> blocks_;
  float* next_ = nullptr;
  float* end_ = nullptr;
  size_t full_ = 0;  // values in all blocks but the last
  bool lent_ = false;  // the values go to room claimed from another column
};

// The working state of one load: the line count and the columns being built.
// A whole file prints its messages; a run of lines parsed apart (held set)
// starts at firstLine, skips nothing and holds its messages in *held.
class CsvLoad {
 public:
  CsvLoad(const CSVSource& source, MemoryBudget& memory, std::vector<CsvNote>* held = nullptr, int64_t firstLine = 1)
      : source_(source),
        memory_(memory),
        held_(held),
        skipRows_(held ? 0 : source.SkipRows),
        row_(firstLine - 1),
        dialect_(DialectOf(source)),
        headerPending_(!held && source.Header),
        special_(dialect_.comments || headerPending_) {
    // Names from a header wait for its line.
    if (!headerPending_ || !source.ColumnNames.empty()) SetColumns(source.ColumnNames);
  }

  // Makes the columns for names by field position: one builder per
  // distinct name; every position of a name shares it.
  void SetColumns(const std::vector<std::string>& names) {
    positionNames_ = names;
    std::vector<size_t> positions;  // how many field positions each name has, by names_
    std::vector<size_t> slots;      // by field position: index into names_, SIZE_MAX for a skipped field
    for (const std::string& name : names) {
      if (name.empty()) {
        slots.push_back(SIZE_MAX);
        continue;
      }
      size_t i = 0;
      while (i < names_.size() && names_[i] != name) ++i;
      if (i == names_.size()) {
        names_.push_back(name);
        positions.push_back(0);
      }
      ++positions[i];
      slots.push_back(i);
    }
    // A time column keeps whole stamps while it loads (time_columns.h).
    for (size_t i = 0; i < positions.size(); ++i)
      columns_.push_back(std::make_unique<ColumnBuilder>(
          positions[i] * (TimeFields::IsTimeName(source_, names_[i]) ? kStampSlots : 1), memory_));
    times_.Set(source_, names);
    for (size_t slot : slots) targets_.push_back(slot == SIZE_MAX ? nullptr : columns_[slot].get());
    while (!targets_.empty() && targets_.back() == nullptr) targets_.pop_back();
  }

  // Reads all of reader in reads of chunkBytes, or up to the line where
  // reading stops. The buffer holds a read and the unfinished line before
  // it; with chunks smaller than the longest line it starts at two chunks
  // and grows only when a line is that long.
  void Read(ByteReader& reader, size_t chunkBytes) {
    size_t capacity = chunkBytes + std::min(kMaxLineBytes, chunkBytes);
    std::unique_ptr<char[]> buffer(new char[capacity]);
    size_t carry = 0;  // bytes of an unfinished line at the buffer's start
    for (;;) {
      if (carry + chunkBytes > capacity) {
        capacity = std::min(kMaxLineBytes + chunkBytes, std::max(carry + chunkBytes, 2 * capacity));
        std::unique_ptr<char[]> larger(new char[capacity]);
        std::memcpy(larger.get(), buffer.get(), carry);
        buffer = std::move(larger);
      }
      korvo::Result<size_t> got = reader.Read(buffer.get() + carry, chunkBytes);
      if (!got) return Stop(got.error().text);
      if (*got == 0) {
        if (carry > 0) Line(buffer.get(), buffer.get() + carry);
        return;
      }
      const char* end = buffer.get() + carry + *got;
      const char* line = Lines(buffer.get(), end, false);
      if (line == nullptr) return;
      carry = end - line;
      std::memmove(buffer.get(), line, carry);
    }
  }

  // Parses the lines in [line, end); the text after the last line feed is
  // a line only at the file's end. Where that unfinished text starts, or
  // nullptr when reading stopped.
  const char* Lines(const char* line, const char* end, bool fileEnd) {
    if (stopped_) return nullptr;
    while (const void* feed = std::memchr(line, '\n', end - line)) {
      const char* lineEnd = static_cast<const char*>(feed);
      if (static_cast<size_t>(lineEnd - line) > kMaxLineBytes) return StopLongLine();
      // Only a carriage return just before a line feed ends a line; one at
      // the very end of the file is part of the last field.
      const char* textEnd = lineEnd != line && lineEnd[-1] == '\r' ? lineEnd - 1 : lineEnd;
      if (!Line(line, textEnd)) return nullptr;
      line = lineEnd + 1;
    }
    if (static_cast<size_t>(end - line) > kMaxLineBytes) return StopLongLine();
    if (fileEnd && line != end) return Line(line, end) ? end : nullptr;
    return line;
  }

  // Claims room for the values of lines data lines after those parsed or
  // claimed so far, for a run parsed apart (Restart with the room) and
  // joined later (Append), and puts it in room: false, claiming nothing,
  // when the budget or the system refuses a block.
  bool Claim(int64_t lines, CsvRoom& room) {
    room.lines = lines;
    room.columns.clear();
    room.columns.reserve(columns_.size());
    before_.clear();
    for (const auto& column : columns_) before_.push_back(column->Here());
    for (size_t i = 0; i < columns_.size(); ++i) {
      // A piece of comment lines alone claims nothing: its start may be
      // nullptr while the column has no block yet.
      float* start = columns_[i]->Claim(static_cast<size_t>(lines));
      if (start == nullptr && lines > 0) {
        for (size_t j = 0; j <= i; ++j) columns_[j]->Back(before_[j]);
        return false;
      }
      room.columns.push_back(start);
    }
    // The lists above keep their capacity from claim to claim; the queue of
    // claims may still be refused memory, and then claims nothing.
    size_t queued = 0;
    try {
      for (; queued < columns_.size(); ++queued) claims_.push_back({room.columns[queued], columns_[queued]->Here()});
    } catch (const std::bad_alloc&) {
      for (; queued > 0; --queued) claims_.pop_back();
      for (size_t j = 0; j < columns_.size(); ++j) columns_[j]->Back(before_[j]);
      return false;
    }
    linesLeft_ = 0;  // the claims took room the count did not know of: made anew on the next line
    return true;
  }

  // Joins next, the run of the lines after these whose values went to the
  // oldest room claimed, numbered from 1, whose messages were held in notes.
  // When next stopped, the room after its lines and every later claim are
  // given back: no run may still be writing there.
  void Append(const CsvLoad& next, const std::vector<CsvNote>& notes) {
    if (stopped_) return;
    for (const CsvNote& note : notes) Report({note.line + row_, note.column, note.reason, note.time});
    for (const Segment& segment : next.segments_) {
      Segment shifted{segment.dataLine + dataLines_, segment.line + row_};
      // A run that goes on where the lines before it ended needs no segment.
      if (segments_.empty() || shifted.dataLine != dataLines_ || shifted.line != lastDataLine_ + 1)
        segments_.push_back(shifted);
    }
    if (next.dataLines_ > 0) lastDataLine_ = row_ + next.lastDataLine_;
    dataLines_ += next.dataLines_;
    row_ += next.row_;
    stopped_ = next.stopped_;
    if (!stopped_) {
      claims_.erase(claims_.begin(), claims_.begin() + static_cast<std::ptrdiff_t>(columns_.size()));
      return;
    }
    for (size_t i = 0; i < columns_.size(); ++i)
      columns_[i]->KeepClaimed(claims_[i].after, claims_[i].start, static_cast<size_t>(next.dataLines_));
    claims_.clear();
  }

  // Starts over with lines numbered from firstLine: lines, values and held
  // messages are dropped, the columns' largest blocks kept for reuse.
  void Restart(int64_t firstLine) {
    for (const auto& column : columns_) column->Clear();
    Renumber(firstLine);
  }

  // Starts over with lines numbered from firstLine, whose values go to room
  // (Claim): lines and held messages are dropped.
  void Restart(int64_t firstLine, const CsvRoom& room) {
    for (size_t i = 0; i < columns_.size(); ++i) columns_[i]->Lend(room.columns[i], static_cast<size_t>(room.lines));
    Renumber(firstLine);
  }

  // Appends the values of the data lines parsed since the last take to
  // columns (by names_) and their line numbers plus RowOffset to rownumbers
  // when RowName is set; the columns keep their largest blocks.
  void TakeParsed(std::vector<std::vector<float>>& columns, std::vector<float>& rownumbers) {
    if (columns.size() < columns_.size()) columns.resize(columns_.size());
    for (size_t i = 0; i < columns_.size(); ++i) columns_[i]->MoveInto(columns[i]);
    if (!source_.RowName.empty()) AddRowNumbers(takenLines_, rownumbers);
    takenLines_ = dataLines_;
    linesLeft_ = 0;  // the room is counted anew on the next line
  }

  void Stop(const std::string& reason) {
    Report({row_ + 1, 0, reason});
    stopped_ = true;
  }

  // Stops as Stop does, giving back the room of every claim not joined
  // yet: no run may still be writing there.
  void GiveBackAndStop(const std::string& reason) {
    if (stopped_) return;
    if (!claims_.empty())
      for (size_t i = 0; i < columns_.size(); ++i) columns_[i]->KeepClaimed(claims_[i].after, claims_[i].start, 0);
    claims_.clear();
    Stop(reason);
  }

  bool stopped() const { return stopped_; }
  int64_t lines() const { return row_; }
  bool headerPending() const { return headerPending_; }
  const std::vector<std::string>& positionNames() const { return positionNames_; }

  // Stores the columns and the RowName series in Data, earlier names first.
  // Columns are made into series on up to threads threads at once.
  void Register(SeriesMap& Data, unsigned threads = 1) {
    if (dataLines_ > 0) {
      std::vector<std::unique_ptr<DataSeriesArr>> made = MakeSeries(Data, threads);
      for (size_t i = 0; i < names_.size(); ++i) {
        if (!made[i]) {
          korvo::Println("Multiple data sources called", korvo::EscapeName(names_[i]), "(ignoring definition from",
                         korvo::EscapeName(source_.Filename), ")");
          continue;
        }
        Data.emplace(names_[i], std::move(made[i]));
      }
    }
    if (source_.RowName.empty()) return;
    if (Data.contains(source_.RowName)) {
      korvo::Println("Multiple data sources called", korvo::EscapeName(source_.RowName),
                     "(ignoring row name definition from", korvo::EscapeName(source_.Filename), ")");
      return;
    }
    std::vector<float> indexes;
    indexes.reserve(dataLines_);
    AddRowNumbers(0, indexes);
    Data.emplace(source_.RowName, std::make_unique<DataSeriesArr>(std::move(indexes)));
  }

 private:
  // Drops the lines, claims and held messages; lines are numbered from
  // firstLine.
  void Renumber(int64_t firstLine) {
    if (held_) held_->clear();
    times_.ForgetFailures();
    claims_.clear();
    row_ = firstLine - 1;
    dataLines_ = 0;
    segments_.clear();
    lastDataLine_ = -1;
    takenLines_ = 0;
    linesLeft_ = 0;
    stopped_ = false;
  }

  // One line without its line end: false when there is no memory to keep
  // it, which stops reading.
  bool Line(const char* line, const char* end) {
    if (row_ < skipRows_) {
      ++row_;
      return true;
    }
    if (special_ && SpecialLine(line, end)) [[unlikely]] {
      ++row_;
      return true;
    }
    if (linesLeft_ == 0 && !MakeRoom()) [[unlikely]] {
      Stop("out of memory");
      return false;
    }
    --linesLeft_;
    int64_t n = ++row_;
    // Data lines are numbered in runs of consecutive lines, so their
    // numbers need not be kept one by one.
    if (n != lastDataLine_ + 1) [[unlikely]]
      segments_.push_back({dataLines_, n});
    lastDataLine_ = n;
    ++dataLines_;
    if (!dialect_.Plain() || times_.Any()) {
      DialectFields(line, end, n);
      return true;
    }
    const char* field = line;  // start of field k; nullptr once the line has no more fields
    for (size_t k = 0; k < targets_.size(); ++k) {
      ColumnBuilder* target = targets_[k];
      if (field == nullptr) {
        if (target) target->Append(0);
        continue;
      }
      const char* fieldEnd;
      if (target) {
        FieldParse parsed = ParseField(field, end);
        if (!parsed.ok) [[unlikely]] Report({n, k, {}});
        target->Append(parsed.value);
        fieldEnd = parsed.end;
      } else {
        fieldEnd = FieldEnd(field, end);
      }
      field = fieldEnd == end ? nullptr : fieldEnd + 1;
    }
    return true;
  }

  // A comment line, or the header line (whose names become the columns
  // unless ColumnNames gave them): true when the line is taken so.
  bool SpecialLine(const char* line, const char* end) {
    if (dialect_.comments && line != end && *line == dialect_.comment) return true;
    if (!headerPending_) return false;
    headerPending_ = false;
    special_ = dialect_.comments;
    if (columns_.empty() && positionNames_.empty()) SetColumns(HeaderNames(dialect_, std::string_view(line, end - line)));
    return true;
  }

  // The fields of data line n by the source's dialect (csv_dialect.h):
  // a missing string reads NaN silently, a field the line lacks NaN when ""
  // is missing, else 0.
  void DialectFields(const char* line, const char* end, int64_t n) {
    const float absent = dialect_.missingEmpty ? std::numeric_limits<float>::quiet_NaN() : 0.0f;
    const char* field = FirstFieldStart(dialect_, line, end);
    for (size_t k = 0; k < targets_.size(); ++k) {
      ColumnBuilder* target = targets_[k];
      if (target && times_.FormatAt(k)) [[unlikely]] {
        field = TimeField(target, field, end, n, k);
        continue;
      }
      if (field == nullptr) {
        if (target) target->Append(absent);
        continue;
      }
      const char* fieldEnd;
      // Most fields are a bare number up to the separator.
      FieldParse parsed = ParseField(field, end, dialect_.separator);
      if (parsed.ok && !dialect_.missingNumbers) {
        if (target) target->Append(parsed.value);
        fieldEnd = parsed.end;
      } else {
        SplitFieldResult split = SplitField(dialect_, field, end, scratch_);
        fieldEnd = split.end;
        if (target) target->Append(FieldValue(split, n, k));
      }
      field = NextFieldStart(dialect_, fieldEnd, end);
    }
  }

  // Stores the stamp of the time field at field (nullptr: the line lacks
  // it) and gives where the next field starts; a field that is neither a
  // time nor missing is reported once per column.
  const char* TimeField(ColumnBuilder* target, const char* field, const char* end, int64_t n, size_t k) {
    int64_t stamp = kNoStamp;
    const char* next = nullptr;
    if (field != nullptr) {
      SplitFieldResult split = SplitField(dialect_, field, end, scratch_);
      if (!split.broken) stamp = times_.Read(k, split.first, split.last);
      if (stamp == kNoStamp && (split.broken || !IsMissing(dialect_, split.first, split.last)))
        Report({n, k, {}, true});
      next = NextFieldStart(dialect_, split.end, end);
    }
    float slots[kStampSlots];
    PackStamp(stamp, slots);
    for (float slot : slots) target->Append(slot);
    return next;
  }

  // The value of a field split by the dialect; reports one that is neither
  // a number nor missing.
  float FieldValue(const SplitFieldResult& split, int64_t n, size_t k) {
    if (!split.broken) {
      if (IsMissing(dialect_, split.first, split.last)) return std::numeric_limits<float>::quiet_NaN();
      FieldParse parsed = ParseField(split.first, split.last);
      if (parsed.ok && parsed.end == split.last) return parsed.value;
    }
    Report({n, k, {}});
    return 0;
  }

  // Appends the line numbers plus RowOffset of the data lines from first
  // on to rownumbers.
  void AddRowNumbers(int64_t first, std::vector<float>& rownumbers) const {
    for (size_t s = 0; s < segments_.size(); ++s) {
      int64_t stop = s + 1 < segments_.size() ? segments_[s + 1].dataLine : dataLines_;
      for (int64_t i = std::max(first, segments_[s].dataLine); i < stop; ++i)
        rownumbers.push_back(static_cast<float>(segments_[s].line + (i - segments_[s].dataLine)) + source_.RowOffset);
    }
  }

  // Grows the columns that are full and takes the RowName series' share of
  // the budget, so that linesLeft_ more lines can be stored without a check
  // per value: false when the budget or the system refuses.
  // Kept out of line: it runs once per block, not once per line.
  [[gnu::noinline]] bool MakeRoom() {
    size_t lines = columns_.empty() ? kLargestBlockValues : SIZE_MAX;
    for (const auto& column : columns_) {
      if (column->RoomLines() == 0 && !column->Grow()) return false;
      lines = std::min(lines, column->RoomLines());
    }
    if (!source_.RowName.empty() && !memory_.Take(lines * sizeof(float))) return false;
    linesLeft_ = lines;
    return true;
  }

  // The series of the columns whose names Data does not hold yet, by
  // names_. Copying a column into its exact list and finding its range
  // are a pass over its values each, which threads share column by column.
  std::vector<std::unique_ptr<DataSeriesArr>> MakeSeries(const SeriesMap& Data, unsigned threads) {
    std::vector<size_t> free;
    for (size_t i = 0; i < names_.size(); ++i)
      if (!Data.contains(names_[i])) free.push_back(i);
    std::vector<std::unique_ptr<DataSeriesArr>> made(names_.size());
    std::atomic<size_t> next = 0;
    std::atomic<bool> refused = false;
    auto work = [&] {
      try {
        for (size_t at; (at = next++) < free.size();)
          made[free[at]] = TimeFields::IsTimeName(source_, names_[free[at]])
                               ? std::make_unique<PendingTimeSeries>(columns_[free[at]]->Take())
                               : std::make_unique<DataSeriesArr>(columns_[free[at]]->Take());
      } catch (const std::bad_alloc&) {
        refused = true;
      }
    };
    std::vector<std::thread> helpers;
    helpers.reserve(std::min<size_t>(threads, free.size()));
    // A thread the system cannot start leaves its share to the others.
    for (size_t i = 1; i < std::min<size_t>(threads, free.size()); ++i) {
      try {
        helpers.emplace_back(work);
      } catch (const std::system_error&) {
        break;
      }
    }
    work();
    for (std::thread& helper : helpers) helper.join();
    if (refused) throw std::bad_alloc();
    return made;
  }

  // Prints a message, or holds it back for a run parsed apart.
  void Report(CsvNote note) {
    if (note.time && !times_.FirstFailure(note.column)) return;
    if (held_) {
      held_->push_back(std::move(note));
    } else if (note.time) {
      korvo::Println(NotATimeMessage(source_.Filename, note.line, note.column, *times_.FormatAt(note.column)));
    } else if (note.reason.empty()) {
      korvo::Println("Parse line", note.line, "col", note.column, "as float failed");
    } else {
      korvo::Println("Stopped reading", korvo::EscapeName(source_.Filename), "at line",
                     std::to_string(note.line) + ":", note.reason);
    }
  }

  std::nullptr_t StopLongLine() {
    Stop("line longer than " + std::to_string(kMaxLineBytes) + " bytes");
    return nullptr;
  }

  const CSVSource& source_;
  MemoryBudget& memory_;
  std::vector<CsvNote>* held_;  // where messages go instead of the output, for a run parsed apart
  int64_t skipRows_;
  std::vector<std::string> names_;                     // distinct non-empty names, first occurrence first
  std::vector<std::unique_ptr<ColumnBuilder>> columns_;  // by names_
  std::vector<ColumnBuilder*> targets_;                // by field position, up to the last named one
  int64_t row_;                                        // lines read so far, skipped ones included
  int64_t dataLines_ = 0;
  // Runs of consecutive data lines: the first data line's index and line
  // number; a comment line starts a new run.
  struct Segment {
    int64_t dataLine;
    int64_t line;
  };
  std::vector<Segment> segments_;
  int64_t lastDataLine_ = -1;  // the line number of the last data line
  CsvDialect dialect_;
  TimeFields times_;  // the time fields by position
  bool headerPending_;  // the next line that is not a comment is the header
  bool special_;        // comments or a header to look for
  std::vector<std::string> positionNames_;  // the names by field position
  std::string scratch_;                     // a quoted field's content without its escapes
  int64_t takenLines_ = 0;  // data lines whose values TakeParsed moved out
  size_t linesLeft_ = 0;  // data lines the columns have room for
  bool stopped_ = false;
  // Room claimed for runs not joined yet, oldest first, one entry per
  // column and claim: where it starts, and where the column ended right
  // after the claim. Kept flat, and before_ kept from claim to claim, so
  // that a claim allocates nothing: pieces can be a few bytes each.
  struct ColumnClaim {
    float* start;
    ColumnBuilder::Mark after;
  };
  std::deque<ColumnClaim> claims_;
  std::vector<ColumnBuilder::Mark> before_;  // where the columns ended before a claim
};

class StreamReader : public ByteReader {
 public:
  explicit StreamReader(std::istream& stream) : stream_(stream) {}

  korvo::Result<size_t> Read(char* buffer, size_t size) override {
    stream_.read(buffer, static_cast<std::streamsize>(size));
    if (stream_.bad()) return korvo::Fail("stream read failed");
    return static_cast<size_t>(stream_.gcount());
  }

 private:
  std::istream& stream_;
};

}  // namespace

FileReader::~FileReader() { close(descriptor_); }

korvo::Result<size_t> FileReader::Read(char* buffer, size_t size) {
  for (;;) {
    ssize_t got = read(descriptor_, buffer, size);
    if (got >= 0) return static_cast<size_t>(got);
    if (errno != EINTR) return korvo::Fail(std::strerror(errno));
  }
}

struct CsvLines::State {
  State(const CSVSource& source, MemoryBudget& memory, bool held, int64_t firstLine)
      : load(source, memory, held ? &notes : nullptr, firstLine) {}
  std::vector<CsvNote> notes;
  CsvLoad load;
};

CsvLines::CsvLines(std::unique_ptr<State> state) : state_(std::move(state)) {}
CsvLines::CsvLines(CsvLines&&) noexcept = default;
CsvLines& CsvLines::operator=(CsvLines&&) noexcept = default;
CsvLines::~CsvLines() = default;

CsvLines CsvLines::File(const CSVSource& source, MemoryBudget& memory) {
  return CsvLines(std::make_unique<State>(source, memory, false, 1));
}

CsvLines CsvLines::Run(const CSVSource& source, MemoryBudget& memory, int64_t firstLine) {
  return CsvLines(std::make_unique<State>(source, memory, true, firstLine));
}

const char* CsvLines::Parse(const char* first, const char* last, bool fileEnd) {
  return state_->load.Lines(first, last, fileEnd);
}

bool CsvLines::Claim(int64_t lines, CsvRoom& room) { return state_->load.Claim(lines, room); }

void CsvLines::Stop(const std::string& reason) {
  if (!state_->load.stopped()) state_->load.Stop(reason);
}

void CsvLines::GiveBackAndStop(const std::string& reason) { state_->load.GiveBackAndStop(reason); }

void CsvLines::Append(const CsvLines& next) { state_->load.Append(next.state_->load, next.state_->notes); }

void CsvLines::Restart(int64_t firstLine) { state_->load.Restart(firstLine); }
void CsvLines::Restart(int64_t firstLine, const CsvRoom& room) { state_->load.Restart(firstLine, room); }

void CsvLines::TakeParsed(std::vector<std::vector<float>>& columns, std::vector<float>& rownumbers) {
  state_->load.TakeParsed(columns, rownumbers);
}

bool CsvLines::stopped() const { return state_->load.stopped(); }
int64_t CsvLines::lines() const { return state_->load.lines(); }
const std::vector<CsvNote>& CsvLines::notes() const { return state_->notes; }
bool CsvLines::HeaderPending() const { return state_->load.headerPending(); }
const std::vector<std::string>& CsvLines::ColumnNames() const { return state_->load.positionNames(); }
void CsvLines::Register(SeriesMap& Data, unsigned threads) { state_->load.Register(Data, threads); }

void LoadCsv(const CSVSource& source, ByteReader& reader, SeriesMap& Data, MemoryBudget& memory) {
  LoadCsv(source, reader, Data, memory, kChunkBytes);
}

void LoadCsv(const CSVSource& source, ByteReader& reader, SeriesMap& Data, MemoryBudget& memory, size_t chunkBytes) {
  CsvLoad load(source, memory);
  load.Read(reader, std::max<size_t>(chunkBytes, 1));
  load.Register(Data);
}

void LoadCsv(const CSVSource& source, ByteReader& reader, SeriesMap& Data) {
  MemoryBudget memory = MemoryBudget::Available();
  LoadCsv(source, reader, Data, memory);
}

void LoadCsvBytes(const CSVSource& source, std::string_view bytes, SeriesMap& Data) {
  MemoryBudget memory = MemoryBudget::Available();
  LoadCsvBytes(source, bytes, Data, memory);
}

void LoadCsvBytes(const CSVSource& source, std::string_view bytes, SeriesMap& Data, MemoryBudget& memory) {
  // The bytes are all there: parsed in place, without the reader's buffer.
  CsvLoad load(source, memory);
  load.Lines(bytes.data(), bytes.data() + bytes.size(), true);
  load.Register(Data);
}

void LoadCsvStream(const CSVSource& source, std::istream& stream, SeriesMap& Data) {
  StreamReader reader(stream);
  LoadCsv(source, reader, Data);
}

korvo::Status CSVSource::addToChart(SeriesMap& Data) const {
  MemoryBudget memory = MemoryBudget::Available();
  return addToChart(Data, memory);
}

std::vector<std::string> CsvColumnNames(const CSVSource& source) {
  std::vector<std::string> names;
  for (const std::string& name : source.ColumnNames)
    if (!name.empty() && std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
  return names;
}

korvo::Result<int> OpenDataFile(const std::string& path) {
  // The system would take the name only up to a NUL byte and open another
  // file than the one named.
  if (path.find('\0') != std::string::npos)
    return korvo::Fail("open " + korvo::EscapeName(path) + ": " + std::strerror(EINVAL));
  // Opening a named pipe without a writer would wait for one forever; open
  // without waiting, then read as usual (such a pipe reads as empty).
  int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (descriptor < 0) return korvo::Fail("open " + korvo::EscapeName(path) + ": " + std::strerror(errno));
  // A device is no data file: /dev/urandom and /dev/zero never end and
  // would fill memory, a disk would be read whole.
  if (struct stat status{}; fstat(descriptor, &status) == 0 && (S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode))) {
    close(descriptor);
    return korvo::Fail("open " + korvo::EscapeName(path) + ": a device, not a file");
  }
  fcntl(descriptor, F_SETFL, fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
  return descriptor;
}

korvo::Result<std::string> ReadWholeDataFile(const std::string& path) {
  korvo::Result<int> descriptor = OpenDataFile(path);
  if (!descriptor) return korvo::Fail(descriptor.error());
  FileReader reader(*descriptor);
  std::string text;
  char buffer[65536];
  for (;;) {
    korvo::Result<size_t> got = reader.Read(buffer, sizeof buffer);
    if (!got) return korvo::Fail("read " + korvo::EscapeName(path) + ": " + got.error().text);
    if (*got == 0) return text;
    text.append(buffer, *got);
  }
}

korvo::Status CSVSource::addToChart(SeriesMap& Data, MemoryBudget& memory) const {
  korvo::Result<int> descriptor = OpenDataFile(Filename);
  if (!descriptor) return korvo::Fail(descriptor.error());
  LoadCsvFile(*this, *descriptor, Data, memory);
  return {};
}

}  // namespace graph
