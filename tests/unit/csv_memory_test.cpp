// The CSV loader when memory runs out: an allocation refused at a chosen
// point of a load, and a pipe whose writer never stops, read until the
// memory budget is spent. Both stop reading with one line and keep every
// line before the one that did not fit.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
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

// A named pipe with a writer that never stops: a child process writes
// "i,-i" lines into it until the reading end is gone.
class CsvMemoryPipe : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/tarnel-memory-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
    path_ = (folder_ / "endless.csv").string();
    ASSERT_EQ(mkfifo(path_.c_str(), 0600), 0);
    writer_ = fork();
    ASSERT_GE(writer_, 0);
    if (writer_ == 0) WriteForever();
    // Hold a reading end until the writer has written, so that the loader
    // finds a writer on the pipe and does not read it as empty.
    holder_ = open(path_.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(holder_, 0);
    pollfd ready{holder_, POLLIN, 0};
    ASSERT_EQ(poll(&ready, 1, 10000), 1) << "the writer did not start";
  }

  void TearDown() override {
    if (holder_ >= 0) close(holder_);  // the writer's next write fails and it ends
    if (writer_ > 0) waitpid(writer_, nullptr, 0);
    std::filesystem::remove_all(folder_);
  }

  // The loaded series, all of the same length n, must hold lines 1 to n.
  static void ExpectLinesKept(const graph::SeriesMap& data, size_t lines) {
    EXPECT_EQ(Values(data, "a"), Range(1, int(lines)));
    EXPECT_EQ(Values(data, "b"), Range(1, int(lines), -1));
    EXPECT_EQ(Values(data, "t"), Range(1, int(lines)));
  }

  std::filesystem::path folder_;
  std::string path_;
  pid_t writer_ = -1;
  int holder_ = -1;

 private:
  [[noreturn]] void WriteForever() {
    int out = open(path_.c_str(), O_WRONLY);
    if (out < 0) _exit(3);
    std::string lines;
    for (int64_t i = 1;; ++i) {
      lines += std::to_string(i) + "," + std::to_string(-i) + "\n";
      if (lines.size() < 60000) continue;
      for (size_t done = 0; done < lines.size();) {
        ssize_t wrote = write(out, lines.data() + done, lines.size() - done);
        if (wrote <= 0) _exit(0);
        done += size_t(wrote);
      }
      lines.clear();
    }
  }
};

// The loader stops when the budget (16 MiB: about a million lines of two
// columns and the RowName series) is spent, says so, and keeps every line
// before.
TEST_F(CsvMemoryPipe, EndlessWriterStopsAtTheBudget) {
  constexpr uint64_t kBudget = 16 << 20;
  graph::MemoryBudget memory(kBudget);
  graph::CSVSource source{path_, {"a", "b"}, "t", 0, 0};
  graph::SeriesMap data;
  testing::internal::CaptureStdout();
  auto status = source.addToChart(data, memory);
  std::string printed = testing::internal::GetCapturedStdout();

  ASSERT_TRUE(status.has_value()) << status.error().text;
  size_t lines = Values(data, "a").size();
  ASSERT_GT(lines, 1000000u);
  EXPECT_EQ(printed, "Stopped reading " + path_ + " at line " + std::to_string(lines + 1) + ": out of memory\n");
  ExpectLinesKept(data, lines);
  EXPECT_LE(memory.left(), kBudget / 4);  // most of the budget went to values
}

// Under an address-space limit (ulimit -v) the system refuses memory long
// before MemAvailable runs out; the default budget stops reading in time
// for the columns to be stored, in a process that then ends normally.
TEST_F(CsvMemoryPipe, EndlessWriterUnderAnAddressSpaceLimit) {
#if defined(__SANITIZE_ADDRESS__)
  // The sanitizer's own allocator reserves its regions up front and dies,
  // rather than failing an allocation, once an address-space limit is near.
  GTEST_SKIP() << "an address-space limit cannot be combined with AddressSanitizer";
#endif
  int report[2];
  ASSERT_EQ(pipe(report), 0);
  pid_t loader = fork();
  ASSERT_GE(loader, 0);
  if (loader == 0) {
    close(report[0]);
    if (dup2(report[1], STDOUT_FILENO) < 0) _exit(3);
    rlimit limit{};
    std::ifstream statusFile("/proc/self/status");
    std::string key;
    uint64_t vmSize = 0;
    while (statusFile >> key) {
      if (key == "VmSize:") {
        statusFile >> vmSize;
        break;
      }
    }
    // What the process maps now (kB) and 160 MiB more.
    limit.rlim_cur = limit.rlim_max = rlim_t((vmSize << 10) + (160ull << 20));
    if (vmSize == 0 || setrlimit(RLIMIT_AS, &limit) != 0) _exit(4);
    // The child must end here whatever happens, never return into the test.
    try {
      graph::SeriesMap data;
      graph::CSVSource source{path_, {"a", "b"}, "t", 0, 0};
      if (!source.addToChart(data)) _exit(5);
      size_t lines = Values(data, "a").size();
      ExpectLinesKept(data, lines);
      std::string summary = "kept " + std::to_string(lines) + (testing::Test::HasFailure() ? " wrong\n" : "\n");
      _exit(write(STDOUT_FILENO, summary.data(), summary.size()) == ssize_t(summary.size()) ? 0 : 6);
    } catch (...) {
      _exit(7);
    }
  }
  close(report[1]);
  std::string printed;
  char buffer[4096];
  for (pollfd readable{report[0], POLLIN, 0}; poll(&readable, 1, 120000) == 1;) {
    ssize_t got = read(report[0], buffer, sizeof buffer);
    if (got <= 0) break;
    printed.append(buffer, size_t(got));
  }
  close(report[0]);
  int loaderStatus = 0;
  ASSERT_EQ(waitpid(loader, &loaderStatus, 0), loader);
  ASSERT_TRUE(WIFEXITED(loaderStatus) && WEXITSTATUS(loaderStatus) == 0) << loaderStatus << " " << printed;

  size_t kept = printed.rfind("kept ");
  ASSERT_NE(kept, std::string::npos) << printed;
  size_t lines = std::stoul(printed.substr(kept + 5));
  EXPECT_GT(lines, 100000u);
  EXPECT_EQ(printed, "Stopped reading " + path_ + " at line " + std::to_string(lines + 1) + ": out of memory\n" +
                         "kept " + std::to_string(lines) + "\n");
}

}  // namespace
