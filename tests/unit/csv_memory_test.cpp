// The CSV loader when memory runs out: an allocation refused at a chosen
// point of a load, and a pipe whose writer never stops, read until the
// memory budget is spent. Both stop reading with one line and keep every
// line before the one that did not fit.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "csv_load.h"
#include "graph/config.h"
#include "graph/csv.h"
#include "graph/memory_budget.h"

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

class CsvMemoryPipe : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/tarnel-memory-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  std::filesystem::path folder_;
};

// A writer that never stops: a child process writes "i,-i" lines into a
// named pipe until the reading end is gone. The loader stops when the
// budget (16 MiB: about a million lines of two columns and the RowName
// series) is spent, says so, and keeps every line before.
TEST_F(CsvMemoryPipe, EndlessWriterStopsAtTheBudget) {
  const std::string path = (folder_ / "endless.csv").string();
  ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
  pid_t writer = fork();
  ASSERT_GE(writer, 0);
  if (writer == 0) {
    int out = open(path.c_str(), O_WRONLY);
    if (out < 0) _exit(3);
    char line[64];
    for (int64_t i = 1;; ++i) {
      int length = snprintf(line, sizeof line, "%lld,%lld\n", static_cast<long long>(i), static_cast<long long>(-i));
      for (int done = 0; done < length;) {
        ssize_t wrote = write(out, line + done, size_t(length - done));
        if (wrote <= 0) _exit(0);
        done += int(wrote);
      }
    }
  }
  // Hold a reading end until the writer has written, so that the loader
  // finds a writer on the pipe and does not read it as empty.
  int holder = open(path.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(holder, 0);
  pollfd ready{holder, POLLIN, 0};
  ASSERT_EQ(poll(&ready, 1, 10000), 1) << "the writer did not start";

  constexpr uint64_t kBudget = 16 << 20;
  graph::MemoryBudget memory(kBudget);
  graph::CSVSource source{path, {"a", "b"}, "t", 0, 0};
  graph::SeriesMap data;
  testing::internal::CaptureStdout();
  auto status = source.addToChart(data, memory);
  std::string printed = testing::internal::GetCapturedStdout();
  close(holder);  // the writer's next write fails and it ends
  int writerStatus = 0;
  ASSERT_EQ(waitpid(writer, &writerStatus, 0), writer);

  ASSERT_TRUE(status.has_value()) << status.error().text;
  Floats a = Values(data, "a");
  ASSERT_GT(a.size(), 1000000u);
  EXPECT_EQ(printed, "Stopped reading " + path + " at line " + std::to_string(a.size() + 1) + ": out of memory\n");
  EXPECT_EQ(a, Range(1, int(a.size())));
  EXPECT_EQ(Values(data, "b"), Range(1, int(a.size()), -1));
  EXPECT_EQ(Values(data, "t"), Range(1, int(a.size())));
  EXPECT_LE(memory.left(), kBudget / 4);  // most of the budget went to values
}

}  // namespace
