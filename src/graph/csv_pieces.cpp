// The CSV loader on every core. The calling thread reads: it hands the
// skipped rows to the whole file's reader itself, then fills buffers with
// pieces of about pieceBytes that end at a line feed (the unfinished line is
// copied to the front of the next buffer) and queues them. Workers parse
// each piece into a run of its own, numbered from 1. The calling thread
// joins the finished runs in file order, which moves their column blocks
// (no copy) and prints their held messages with the lines renumbered.
#include "graph/csv_pieces.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace graph {

namespace {

constexpr size_t kMachinePieceBytes = 1 << 20;
constexpr size_t kNoPiece = SIZE_MAX;

// A piece on its way to a worker.
struct Piece {
  size_t index;   // in file order
  size_t buffer;  // which of the buffers holds it
  size_t size;
  bool fileEnd;   // the text after its last line feed is the file's last line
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
        shape_{std::max(shape.threads, 1u), std::max<size_t>(shape.pieceBytes, 1)},
        capacity_(shape_.pieceBytes + kMaxLineBytes),
        whole_(CsvLines::File(source, memory)) {
    // Two buffers per worker keep each busy while the reader fills the next.
    for (size_t i = 0; i < 2 * size_t(shape_.threads) + 1; ++i) {
      buffers_.emplace_back(new char[capacity_]);
      free_.push_back(i);
    }
  }

  void Load(ByteReader& reader, SeriesMap& Data) {
    std::vector<std::thread> workers;
    for (unsigned i = 0; i < shape_.threads; ++i) workers.emplace_back([this] { Work(); });
    std::optional<std::string> readError = Produce(reader);
    {
      std::lock_guard lock(mutex_);
      closed_ = true;
    }
    ready_.notify_all();
    for (std::thread& worker : workers) worker.join();
    JoinFinished();
    // A read error comes after every line read before it.
    if (readError) whole_.Stop(*readError);
    whole_.Register(Data);
  }

 private:
  // Reads all of reader into pieces: the reason when a read failed. What
  // was read before the failure is handled as usual; only the unfinished
  // line before it is lost, as in one pass.
  std::optional<std::string> Produce(ByteReader& reader) {
    int64_t skipLeft = std::max<int64_t>(source_.SkipRows, 0);
    size_t current = TakeBuffer();
    size_t filled = 0;
    bool end = false;
    std::optional<std::string> failed;
    while (!end && !Stopped()) {
      char* text = buffers_[current].get();
      for (size_t target = std::min(capacity_, filled + shape_.pieceBytes); filled < target;) {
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
      if (skipLeft > 0) {
        // Skipped rows are only counted: the whole file's reader takes them
        // here, so that the pieces hold data lines alone.
        size_t cut = SkippedLines(text, filled, skipLeft);
        if (skipLeft > 0 && (end || filled - cut > kMaxLineBytes)) cut = filled;
        if (whole_.Parse(text, text + cut, end) == nullptr) return std::nullopt;
        std::memmove(text, text + cut, filled - cut);
        filled -= cut;
        if (skipLeft > 0) {
          if (failed) return failed;
          continue;
        }
      }
      const void* lastFeed = memrchr(text, '\n', filled);
      size_t cut = lastFeed ? static_cast<size_t>(static_cast<const char*>(lastFeed) - text) + 1 : 0;
      // An unfinished line longer than the limit goes with the piece, whose
      // parse stops there.
      bool tooLong = filled - cut > kMaxLineBytes;
      if (end || tooLong) cut = filled;
      if (cut == 0) {
        if (failed) return failed;
        continue;  // no line end yet: read on into the same buffer
      }
      size_t next = TakeBuffer();
      std::memcpy(buffers_[next].get(), text + cut, filled - cut);
      Send(current, cut, end);
      filled -= cut;
      current = next;
      JoinFinished();
      if (tooLong) break;
      if (failed) return failed;
    }
    return std::nullopt;
  }

  bool Stopped() const { return whole_.stopped() || stopIndex_.load() != kNoPiece; }

  // A free buffer; joins the finished runs while it waits for one.
  size_t TakeBuffer() {
    for (;;) {
      JoinFinished();
      std::unique_lock lock(mutex_);
      if (!free_.empty()) {
        size_t buffer = free_.back();
        free_.pop_back();
        return buffer;
      }
      changed_.wait(lock);
    }
  }

  void Send(size_t buffer, size_t size, bool fileEnd) {
    {
      std::lock_guard lock(mutex_);
      queue_.push_back({results_.size(), buffer, size, fileEnd});
      results_.emplace_back();
    }
    ready_.notify_one();
  }

  // Joins the runs that are finished, in file order, up to the first that
  // is not.
  void JoinFinished() {
    for (;;) {
      std::optional<CsvLines> run;
      {
        std::lock_guard lock(mutex_);
        if (joined_ == results_.size() || !results_[joined_]) return;
        run = std::move(results_[joined_]);
        results_[joined_].reset();
        ++joined_;
      }
      whole_.Append(std::move(*run));
    }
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
      std::optional<CsvLines> run;
      if (piece.index < stopIndex_.load()) {
        run = CsvLines::Run(source_, memory_, 1);
        const char* text = buffers_[piece.buffer].get();
        run->Parse(text, text + piece.size, piece.fileEnd);
        if (run->stopped()) {
          size_t stop = stopIndex_.load();
          while (piece.index < stop && !stopIndex_.compare_exchange_weak(stop, piece.index)) {
          }
        }
      }
      {
        std::lock_guard lock(mutex_);
        if (run) results_[piece.index] = std::move(run);
        free_.push_back(piece.buffer);
      }
      changed_.notify_all();
    }
  }

  const CSVSource& source_;
  MemoryBudget& memory_;
  const PieceShape shape_;
  const size_t capacity_;  // of each buffer: a piece and the unfinished line before it
  CsvLines whole_;         // the skipped rows, then the joined runs; only the reading thread uses it
  std::vector<std::unique_ptr<char[]>> buffers_;
  std::atomic<size_t> stopIndex_{kNoPiece};  // the first piece known to stop reading

  std::mutex mutex_;  // guards what follows
  std::condition_variable ready_;    // a piece queued, or the reader done
  std::condition_variable changed_;  // a buffer freed and a run finished
  std::vector<size_t> free_;
  std::deque<Piece> queue_;
  std::vector<std::optional<CsvLines>> results_;  // by piece index; empty until parsed
  size_t joined_ = 0;                             // runs joined so far
  bool closed_ = false;                           // no more pieces will come
};

}  // namespace

PieceShape MachinePieceShape() { return {std::max(std::thread::hardware_concurrency(), 1u), kMachinePieceBytes}; }

void LoadCsvPieces(const CSVSource& source, ByteReader& reader, SeriesMap& Data, MemoryBudget& memory,
                   PieceShape shape) {
  PieceLoad(source, memory, shape).Load(reader, Data);
}

}  // namespace graph
