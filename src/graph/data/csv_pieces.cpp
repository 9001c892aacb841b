// The CSV loader on every core. The calling thread reads: it hands the
// skipped rows to the whole file's reader itself, then fills slots with
// pieces of about pieceBytes that end at a line feed (the unfinished line is
// copied to the front of the next slot), counts the piece's lines, claims
// room for their values in the whole file's columns and queues the piece.
// A worker parses a piece into the slot's run, numbered from 1, which
// stores the values straight into that room. The calling thread joins the
// parsed runs in file order, which renumbers their lines and prints their
// held messages, and then frees the slot. No value is copied on the way:
// on two cores a copy of every value was a tenth of the load.
//
// Slots are reused, so their text's memory is mapped once per load: fresh
// memory for every piece would cost a page fault per 4 KiB, and unmapping
// it a flush of the other cores' address caches each time, which on a
// virtual machine shared with other work is dearer than the parsing.
#include "graph/data/csv_pieces.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "graph/data/csv_dialect.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace graph {

namespace {

constexpr size_t kMachinePieceBytes = 1 << 20;
constexpr size_t kNoPiece = SIZE_MAX;
constexpr unsigned kRegisterThreadsPerWorker = 4;

// The lines in [text, text + size): line feeds, and one more for a last
// line without one. Sixteen bytes at a time: a call of memchr per line of a
// few dozen bytes took three times as long.
int64_t CountLines(const char* text, size_t size) {
  int64_t lines = 0;
  size_t i = 0;
#if defined(__SSE2__)
  const __m128i feed = _mm_set1_epi8('\n');
  while (size - i >= 16) {
    // Per byte lane, the feeds of up to 255 blocks (a match is all ones,
    // so subtracting it counts one), then summed across the lanes.
    __m128i counts = _mm_setzero_si128();
    for (size_t block = 0; block < 255 && size - i >= 16; ++block, i += 16) {
      __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
      counts = _mm_sub_epi8(counts, _mm_cmpeq_epi8(bytes, feed));
    }
    __m128i sums = _mm_sad_epu8(counts, _mm_setzero_si128());
    lines += _mm_cvtsi128_si64(sums) + _mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums));
  }
#endif
  for (; i < size; ++i) lines += text[i] == '\n';
  return size > 0 && text[size - 1] != '\n' ? lines + 1 : lines;
}

// The lines of [text, text + size) that start with comment, which are no
// data lines: their room is not claimed.
int64_t CountCommentLines(const char* text, size_t size, char comment) {
  int64_t lines = 0;
  for (const char* p = text; const void* found = std::memchr(p, comment, text + size - p);) {
    const char* at = static_cast<const char*>(found);
    lines += at == text || at[-1] == '\n';
    p = at + 1;
  }
  return lines;
}

// A piece of text and the run it is parsed into.
struct Slot {
  std::unique_ptr<char[]> text;
  size_t capacity = 0;  // of text
  size_t size = 0;
  bool fileEnd = false;  // the text after its last line feed is the file's last line
  CsvRoom room;          // where the values of its lines go
  std::optional<CsvLines> run;
  bool refused = false;  // parsing it ran out of memory
};

// A piece on its way to a worker, or parsed.
struct Piece {
  size_t index;  // in file order
  size_t slot;
};

// Where the first `left` lines of [text, text + size) end, as far as they
// are complete; left is lowered by the lines found.
size_t SkippedLines(const char* text, size_t size, int64_t& left) {
  size_t at = 0;
  while (left > 0) {
    const void* feed = std::memchr(text + at, '\n', size - at);
    if (feed == nullptr) break;
    at = static_cast<size_t>(static_cast<const char*>(feed) - text) + 1;
    --left;
  }
  return at;
}

class PieceLoad {
 public:
  PieceLoad(const CSVSource& source, MemoryBudget& memory, PieceShape shape)
      : source_(source),
        memory_(memory),
        shape_{shape.threads, std::max<size_t>(shape.pieceBytes, 1)},
        capacity_(shape_.pieceBytes + kMaxLineBytes),
        whole_(CsvLines::File(source, memory)),
        slots_(2 * size_t(shape_.threads) + 2) {
    if (CsvDialect dialect = DialectOf(source); dialect.comments) commentLines_ = dialect.comment;
    // Two slots per worker keep each busy while the reader fills the next;
    // without workers one is parsed while the next waits for the rest of
    // its line. Pieces smaller than the longest line start in two pieces'
    // room and grow only for a line that long.
    for (size_t i = 0; i < slots_.size(); ++i) {
      Reserve(slots_[i], shape_.pieceBytes + std::min(kMaxLineBytes, shape_.pieceBytes), 0);
      free_.push_back(i);
    }
    // A worker hands a piece back without allocating.
    parsed_.reserve(slots_.size());
  }

  void Load(ByteReader& reader, SeriesMap& Data) {
    std::vector<std::thread> workers;
    workers.reserve(shape_.threads);
    // Threads the system cannot start (an address-space limit leaves no
    // room for their stacks) leave their pieces to the others; without any,
    // the reading thread parses each piece itself.
    for (unsigned i = 0; i < shape_.threads; ++i) {
      try {
        workers.emplace_back([this] { Work(); });
      } catch (const std::system_error&) {
        break;
      }
    }
    workers_ = static_cast<unsigned>(workers.size());
    std::optional<std::string> readError;
    try {
      readError = Produce(reader);
    } catch (const std::bad_alloc&) {
      // A slot's text or the queue refused memory: the pieces sent so far
      // are joined, and the load stops after them.
      readError = "out of memory";
    }
    {
      std::lock_guard lock(mutex_);
      closed_ = true;
    }
    ready_.notify_all();
    for (std::thread& worker : workers) worker.join();
    JoinParsed();
    // A read error or a refused claim comes after every line before it;
    // room claimed for a piece that never reached a worker is given back.
    if (readError) whole_.GiveBackAndStop(*readError);
    // A thread per column, up to four per worker: making a column's series
    // spends much of its time in the system, mapping and zeroing fresh
    // pages, and five columns of a million lines took 25-29 ms on two
    // threads, 17-25 on five. Without workers, on the reading thread alone.
    whole_.Register(Data, std::max(kRegisterThreadsPerWorker * workers_, 1u));
  }

 private:
  // Reads all of reader into pieces: the reason when a read failed, or when
  // there was no memory for a piece's values. What was read before the
  // failure is handled as usual; only the unfinished line before a failed
  // read is lost, as in one pass.
  std::optional<std::string> Produce(ByteReader& reader) {
    int64_t skipLeft = std::max<int64_t>(source_.SkipRows, 0);
    size_t current = TakeSlot();
    size_t filled = 0;
    // Bytes at the text's start known to hold no line feed: searched once
    // only, or a long line read in small pieces would be searched again
    // with every piece.
    size_t clean = 0;
    bool end = false;
    std::optional<std::string> failed;
    while (!end && !Stopped()) {
      size_t target = std::min(capacity_, filled + shape_.pieceBytes);
      Reserve(slots_[current], target, filled);
      char* text = slots_[current].text.get();
      while (filled < target) {
        korvo::Result<size_t> got = reader.Read(text + filled, target - filled);
        if (!got) {
          failed = got.error().text;
          break;
        }
        if (*got == 0) {
          end = true;
          break;
        }
        filled += *got;
      }
      if (skipLeft > 0 || whole_.HeaderPending()) {
        // Skipped rows are only counted: the whole file's reader takes them
        // here, so that the pieces hold data lines alone.
        size_t found = SkippedLines(text + clean, filled - clean, skipLeft);
        size_t cut = found > 0 ? clean + found : 0;
        if (whole_.Parse(text, text + cut, false) == nullptr) return std::nullopt;
        // The header line, and comment lines before it, one at a time: the
        // pieces are parsed by the names it gives.
        while (skipLeft == 0 && whole_.HeaderPending()) {
          const void* feed = std::memchr(text + cut, '\n', filled - cut);
          if (feed == nullptr) break;
          size_t next = static_cast<size_t>(static_cast<const char*>(feed) - text) + 1;
          if (whole_.Parse(text + cut, text + next, false) == nullptr) return std::nullopt;
          cut = next;
        }
        bool prefix = skipLeft > 0 || whole_.HeaderPending();
        if (prefix && (end || filled - cut > kMaxLineBytes)) {
          if (whole_.Parse(text + cut, text + filled, end) == nullptr) return std::nullopt;
          cut = filled;
        }
        std::memmove(text, text + cut, filled - cut);
        filled -= cut;
        // Lines still to take: the rest holds no line feed.
        clean = prefix ? filled : 0;
        if (prefix) {
          if (failed) return failed;
          continue;
        }
      }
      const void* lastFeed = memrchr(text + clean, '\n', filled - clean);
      size_t cut = lastFeed ? static_cast<size_t>(static_cast<const char*>(lastFeed) - text) + 1 : 0;
      // An unfinished line longer than the limit goes with the piece, whose
      // parse stops there.
      bool tooLong = filled - cut > kMaxLineBytes;
      if (end || tooLong) cut = filled;
      if (cut == 0) {
        if (failed) return failed;
        clean = filled;
        continue;  // no line end yet: read on into the same slot
      }
      size_t next = TakeSlot();
      Reserve(slots_[next], filled - cut, 0);
      std::memcpy(slots_[next].text.get(), text + cut, filled - cut);
      if (!Send(current, cut, end)) return "out of memory";
      filled -= cut;
      clean = filled;
      current = next;
      JoinParsed();
      if (tooLong) break;
      if (failed) return failed;
    }
    return std::nullopt;
  }

  // Makes room for bytes in slot, keeping its first kept bytes; grows by
  // doubling at least, up to capacity_.
  void Reserve(Slot& slot, size_t bytes, size_t kept) {
    if (bytes <= slot.capacity) return;
    size_t capacity = std::min(capacity_, std::max(bytes, 2 * slot.capacity));
    std::unique_ptr<char[]> text(new char[capacity]);
    if (kept > 0) std::memcpy(text.get(), slot.text.get(), kept);
    slot.text = std::move(text);
    slot.capacity = capacity;
  }

  bool Stopped() const { return whole_.stopped() || stopIndex_.load() != kNoPiece; }

  // A free slot; joins the parsed runs while it waits for one.
  size_t TakeSlot() {
    for (;;) {
      JoinParsed();
      std::unique_lock lock(mutex_);
      // Checked again under the lock: a piece parsed after JoinParsed looked
      // would otherwise go unnoticed, and with every slot waiting to be
      // joined nothing would wake this thread again.
      changed_.wait(lock, [this] { return !free_.empty() || NextParsed(); });
      if (!free_.empty()) {
        size_t slot = free_.back();
        free_.pop_back();
        return slot;
      }
    }
  }

  // The next piece to join is parsed; mutex_ is held.
  bool NextParsed() const {
    return std::any_of(parsed_.begin(), parsed_.end(), [this](const Piece& piece) { return piece.index == joined_; });
  }

  // Queues the first size bytes of slot with room for their lines' values:
  // false, queueing nothing, when there is no memory for the room. Nothing
  // after a stop is kept, so such a piece is dropped: room claimed after
  // the join that gave back the later room would be taken as values.
  bool Send(size_t slot, size_t size, bool fileEnd) {
    if (Stopped()) return true;
    if (!runSource_) {
      // Runs read by the names the whole file's reader settled on.
      runSource_ = source_;
      runSource_->ColumnNames = whole_.ColumnNames();
      runSource_->Header = false;
    }
    int64_t lines = CountLines(slots_[slot].text.get(), size);
    if (commentLines_) lines -= CountCommentLines(slots_[slot].text.get(), size, *commentLines_);
    if (!whole_.Claim(lines, slots_[slot].room)) return false;
    slots_[slot].size = size;
    slots_[slot].fileEnd = fileEnd;
    if (workers_ == 0) {
      Parse({sent_++, slot});
      return true;
    }
    {
      std::lock_guard lock(mutex_);
      // Counted once queued: a queue that refuses memory sends nothing.
      queue_.push_back({sent_, slot});
      ++sent_;
    }
    ready_.notify_one();
    return true;
  }

  // Joins the parsed runs in file order, up to the first piece still being
  // parsed, and frees their slots.
  void JoinParsed() {
    for (;;) {
      size_t slot;
      {
        std::lock_guard lock(mutex_);
        auto found = std::find_if(parsed_.begin(), parsed_.end(), [this](const Piece& piece) { return piece.index == joined_; });
        if (found == parsed_.end()) return;
        slot = found->slot;
        parsed_.erase(found);
      }
      // A run left empty belongs to a piece after a stop.
      const std::optional<CsvLines>& run = slots_[slot].run;
      if (slots_[slot].refused || (run && run->stopped())) WaitForWorkers();
      if (slots_[slot].refused) {
        // Its lines stand nowhere: the load stops before them.
        whole_.GiveBackAndStop("out of memory");
        slots_[slot].refused = false;
      } else if (run) {
        whole_.Append(*run);
      }
      std::lock_guard lock(mutex_);
      ++joined_;
      free_.push_back(slot);
    }
  }

  // Waits until every piece sent but the one being joined is parsed: the
  // join of a run that stopped gives back the room of later pieces, which
  // a worker may still be writing into.
  void WaitForWorkers() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return joined_ + 1 + parsed_.size() == sent_; });
  }

  // A worker: parses pieces until the reader is done; pieces after one that
  // stopped reading are not parsed, as nothing of them is kept.
  void Work() {
    for (;;) {
      Piece piece;
      {
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [this] { return !queue_.empty() || closed_; });
        if (queue_.empty()) return;
        piece = queue_.front();
        queue_.pop_front();
      }
      Parse(piece);
    }
  }

  // Parses a piece into its slot's run and hands it back to the reader.
  void Parse(const Piece& piece) {
    Slot& slot = slots_[piece.slot];
    if (piece.index < stopIndex_.load()) {
      bool stopped;
      try {
        if (!slot.run) slot.run = CsvLines::Run(*runSource_, memory_, 1);
        slot.run->Restart(1, slot.room);
        slot.run->Parse(slot.text.get(), slot.text.get() + slot.size, slot.fileEnd);
        stopped = slot.run->stopped();
      } catch (const std::bad_alloc&) {
        // The run's own lists (its held messages) refused memory: a
        // worker must not end the process, so the piece stops the load.
        slot.run.reset();
        slot.refused = true;
        stopped = true;
      }
      if (stopped) {
        size_t stop = stopIndex_.load();
        while (piece.index < stop && !stopIndex_.compare_exchange_weak(stop, piece.index)) {
        }
      }
    } else {
      slot.run.reset();
    }
    {
      std::lock_guard lock(mutex_);
      parsed_.push_back(piece);
    }
    changed_.notify_all();
  }

  const CSVSource& source_;
  MemoryBudget& memory_;
  const PieceShape shape_;
  unsigned workers_ = 0;   // worker threads started
  const size_t capacity_;  // the most a slot's text needs: a piece and the unfinished line before it
  CsvLines whole_;         // the skipped rows, then the joined runs; only the reading thread uses it
  // The source as runs read it, set before the first piece is sent.
  std::optional<CSVSource> runSource_;
  std::optional<char> commentLines_;  // the comment character, if lines may be comments
  // A slot belongs to the reader while free or being filled, to one worker
  // while queued or parsed, and to the reader again once parsed.
  std::vector<Slot> slots_;
  std::atomic<size_t> stopIndex_{kNoPiece};  // the first piece known to stop reading
  size_t sent_ = 0;                          // pieces queued so far; the reader's alone

  std::mutex mutex_;  // guards what follows
  std::condition_variable ready_;    // a piece queued, or the reader done
  std::condition_variable changed_;  // a piece parsed
  std::vector<size_t> free_;         // slots
  std::deque<Piece> queue_;          // to be parsed, in file order
  std::vector<Piece> parsed_;        // parsed, not yet joined
  size_t joined_ = 0;                // pieces joined so far
  bool closed_ = false;              // no more pieces will come
};

}  // namespace

PieceShape MachinePieceShape() { return {std::max(std::thread::hardware_concurrency(), 1u), kMachinePieceBytes}; }

void LoadCsvPieces(const CSVSource& source, ByteReader& reader, SeriesMap& Data, MemoryBudget& memory,
                   PieceShape shape) {
  PieceLoad(source, memory, shape).Load(reader, Data);
}

}  // namespace graph
