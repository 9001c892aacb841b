// The CSV loader when memory runs out: an allocation refused at a chosen
// point of a load, or the budget spent, stops reading with one line and
// keeps every line before the one that did not fit. A pipe whose writer
// never stops is in tests/limits.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "csv_load.h"
#include "graph/data/config.h"
#include "graph/data/csv.h"
#include "graph/data/csv_pieces.h"
#include "graph/data/memory_budget.h"

namespace {

using Floats = std::vector<float>;
using csvtest::Values;

constexpr uint64_t kNoLimit = std::numeric_limits<uint64_t>::max();

// A budget without a limit whose map number failAt (counted from 0) is
// refused, as the system refuses memory.
class FailingMemory : public graph::MemoryBudget {
 public:
  explicit FailingMemory(int failAt) : MemoryBudget(kNoLimit), failAt_(failAt) {}
  void* Map(size_t bytes) override { return maps_++ == failAt_ ? nullptr : MemoryBudget::Map(bytes); }

 private:
  int failAt_;
  int maps_ = 0;
};

// Hands out text in pieces of at most 4096 bytes, so lines cross reads.
class TextReader : public graph::ByteReader {
 public:
  explicit TextReader(std::string_view text) : rest_(text) {}
  korvo::Result<size_t> Read(char* buffer, size_t size) override {
    size_t count = std::min({size, rest_.size(), size_t(4096)});
    rest_.copy(buffer, count);
    rest_.remove_prefix(count);
    return count;
  }

 private:
  std::string_view rest_;
};

// Line i of the data (counted from 1 after the header) is "i,-i".
std::string Numbered(int lines) {
  std::string text = "a,b\n";
  for (int i = 1; i <= lines; ++i) text += std::to_string(i) + "," + std::to_string(-i) + "\n";
  return text;
}

Floats Range(int from, int to, int sign = 1) {
  Floats values;
  for (int i = from; i <= to; ++i) values.push_back(float(sign * i));
  return values;
}

// Columns a and b take their first blocks (1,024 values) on the first data
// line, their second (2,048) on data line 1,025 and their third on 3,073;
// each block is one map, a's before b's. A refused map stops reading before
// the line that needed it, whichever column it was for.
TEST(CsvMemory, RefusedAllocationStopsBeforeTheLineThatNeededIt) {
  const struct {
    int failAt;
    int keptLines;  // data lines kept; the file line that stops is keptLines + 2
  } cases[] = {{0, 0}, {1, 0}, {2, 1024}, {3, 1024}, {4, 3072}, {5, 3072}, {6, 5000}};
  const std::string text = Numbered(5000);
  for (const auto& c : cases) {
    FailingMemory memory(c.failAt);
    graph::CSVSource source{"data.csv", {"a", "b"}, "t", 1, 0};
    TextReader reader(text);
    graph::SeriesMap data;
    testing::internal::CaptureStdout();
    graph::LoadCsv(source, reader, data, memory);
    std::string printed = testing::internal::GetCapturedStdout();
    if (c.keptLines == 5000) {
      EXPECT_EQ(printed, "") << c.failAt;
    } else {
      EXPECT_EQ(printed, "Stopped reading data.csv at line " + std::to_string(c.keptLines + 2) + ": out of memory\n")
          << c.failAt;
    }
    EXPECT_EQ(Values(data, "t"), Range(2, c.keptLines + 1)) << c.failAt;
    if (c.keptLines == 0) {
      EXPECT_FALSE(data.contains("a")) << c.failAt;
      continue;
    }
    EXPECT_EQ(Values(data, "a"), Range(1, c.keptLines)) << c.failAt;
    EXPECT_EQ(Values(data, "b"), Range(1, c.keptLines, -1)) << c.failAt;
  }
}

// A budget without a limit that records the blocks it maps and that are
// given back, refusing map number failAt (counted from 0) if set.
class RecordingMemory : public graph::MemoryBudget {
 public:
  explicit RecordingMemory(int failAt = -1) : MemoryBudget(kNoLimit), failAt_(failAt) {}
  void* Map(size_t bytes) override {
    std::lock_guard lock(mutex_);
    if (maps_++ == failAt_) return nullptr;
    void* start = MemoryBudget::Map(bytes);
    if (start) held_.emplace(start, bytes);
    return start;
  }
  void Unmap(void* start, size_t bytes) override {
    {
      std::lock_guard lock(mutex_);
      auto found = held_.find(start);
      if (found == held_.end() || found->second != bytes) ++strays_;
      if (found != held_.end()) held_.erase(found);
    }
    MemoryBudget::Unmap(start, bytes);
  }
  // Blocks mapped and not given back; blocks given back that were not
  // mapped so, or twice.
  size_t held() const { return held_.size(); }
  int strays() const { return strays_; }
  int maps() const { return maps_; }

 private:
  std::mutex mutex_;
  int failAt_;
  int maps_ = 0;
  int strays_ = 0;
  std::map<void*, size_t> held_;
};

// Every column block goes back through the budget that mapped it, with its
// size, once: after a whole load, a load stopped by a refused block, and
// loads in pieces, whose runs reuse and drop blocks as they go.
TEST(CsvMemory, EveryBlockGoesBackThroughItsBudget) {
  const std::string text = Numbered(20000);
  graph::CSVSource source{"data.csv", {"a", "", "b"}, "t", 1, 0};
  const struct {
    const char* name;
    int failAt;
    unsigned threads;  // for pieces; 99: the single-thread reader
  } cases[] = {
      {"one pass", -1, 99},        {"one pass, fourth map refused", 3, 99},
      {"pieces, no workers", -1, 0}, {"pieces, two workers", -1, 2},
      {"pieces, tenth map refused", 9, 0},
  };
  for (const auto& c : cases) {
    RecordingMemory memory(c.failAt);
    {
      graph::SeriesMap data;
      TextReader reader(text);
      testing::internal::CaptureStdout();
      if (c.threads == 99)
        graph::LoadCsv(source, reader, data, memory);
      else
        graph::LoadCsvPieces(source, reader, data, memory, {c.threads, 4096});
      testing::internal::GetCapturedStdout();
    }
    EXPECT_GT(memory.maps(), 3) << c.name;
    EXPECT_EQ(memory.held(), 0u) << c.name;
    EXPECT_EQ(memory.strays(), 0) << c.name;
  }
}

// The budget counts every block and the RowName series' values: a budget one
// byte short of a block stops before the line that needs it.
TEST(CsvMemory, BudgetStopsAtTheBlockThatDoesNotFit) {
  // First blocks of a and b, then the RowName values for their 1,024 lines.
  constexpr uint64_t kFirstLines = 2 * 1024 * 4 + 1024 * 4;
  constexpr uint64_t kSecondLines = 2 * 2048 * 4 + 2048 * 4;
  const struct {
    uint64_t budget;
    int keptLines;
  } cases[] = {
      {kFirstLines - 1, 0},
      {kFirstLines, 1024},
      {kFirstLines + kSecondLines - 1, 1024},
      {kFirstLines + kSecondLines, 3072},
  };
  const std::string text = Numbered(4000);
  for (const auto& c : cases) {
    graph::MemoryBudget memory(c.budget);
    graph::CSVSource source{"data.csv", {"a", "b"}, "t", 1, 0};
    TextReader reader(text);
    graph::SeriesMap data;
    testing::internal::CaptureStdout();
    graph::LoadCsv(source, reader, data, memory);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Stopped reading data.csv at line " + std::to_string(c.keptLines + 2) + ": out of memory\n")
        << c.budget;
    EXPECT_EQ(Values(data, "t"), Range(2, c.keptLines + 1)) << c.budget;
    if (c.keptLines > 0) {
      EXPECT_EQ(Values(data, "b"), Range(1, c.keptLines, -1)) << c.budget;
    }
  }
}

TEST(CsvMemory, SystemBudgetIsBelowWhatIsAvailable) {
  graph::MemoryBudget memory = graph::MemoryBudget::Available();
  EXPECT_GT(memory.left(), 0u);
  EXPECT_LT(memory.left(), uint64_t(sysconf(_SC_PHYS_PAGES)) * uint64_t(sysconf(_SC_PAGE_SIZE)) / 2);
}

}  // namespace
