// Loading and decoding under memory limits: a pipe whose writer never
// stops, read until the memory budget is spent or the address space runs
// out, and a configuration whose counted list would not fit. Address-space
// limits cannot be combined with the sanitizers' allocator, so these tests
// are built and run without them.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "csv_load.h"
#include "graph/data/config.h"
#include "graph/data/csv.h"
#include "graph/data/memory_budget.h"

namespace {

using Floats = std::vector<float>;
using csvtest::Values;

Floats Range(int from, int to, int sign = 1) {
  Floats values;
  for (int i = from; i <= to; ++i) values.push_back(float(sign * i));
  return values;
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
  graph::CSVSource source;
  source.Filename = path_;
  source.ColumnNames = {"a", "b"};
  source.RowName = "t";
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
    // What the process maps now (kB), the viewer's reserve and 160 MiB more.
    limit.rlim_cur = limit.rlim_max = rlim_t((vmSize << 10) + graph::kViewerAddressSpaceBytes + (160ull << 20));
    if (vmSize == 0 || setrlimit(RLIMIT_AS, &limit) != 0) _exit(4);
    // The child must end here whatever happens, never return into the test.
    try {
      graph::SeriesMap data;
      graph::CSVSource source;
      source.Filename = path_;
      source.ColumnNames = {"a", "b"};
      source.RowName = "t";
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

// A list is made at its counted size only when there is room for it: under
// an address-space limit a count that the rest of the text belies (a million
// numbers where plot records are due) asks for more than there is, and the
// decode goes on to name the first number.
TEST(DecodeConfig, CountedSizeBeyondTheAddressSpaceLimit) {
  std::string text = R"({"Plots": [{})";
  for (int k = 0; k < 1'000'000; ++k) text += ",1";
  text += "]}";
  ASSERT_GT(1'000'000 * sizeof(graph::PlotConfig), size_t(200) << 20);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::ifstream status("/proc/self/status");
    std::string key;
    uint64_t kilobytes = 0;
    while (status >> key)
      if (key == "VmSize:") {
        status >> kilobytes;
        break;
      }
    // What the process maps now and 160 MiB more.
    rlimit limit{};
    limit.rlim_cur = limit.rlim_max = rlim_t((kilobytes << 10) + (160ull << 20));
    if (kilobytes == 0 || setrlimit(RLIMIT_AS, &limit) != 0) _exit(4);
    // The child must end here whatever happens, never return into the test.
    try {
      auto r = graph::DecodeConfig(text, "chart.json");
      _exit(!r.has_value() && r.error().text == "chart.json: Plots[1]: expected an object, got number" ? 0 : 5);
    } catch (...) {
      _exit(7);
    }
  }
  int exit = 0;
  ASSERT_EQ(waitpid(child, &exit, 0), child);
  ASSERT_TRUE(WIFEXITED(exit)) << exit;
  EXPECT_EQ(WEXITSTATUS(exit), 0);
}

}  // namespace
