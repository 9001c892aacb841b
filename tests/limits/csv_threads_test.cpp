// The CSV loader on several threads when the system refuses them: threads
// that cannot start (an address-space limit leaves no room for their
// stacks) leave their work to the others or to the calling thread, and a
// worker refused memory while parsing stops the load with one line instead
// of ending the process.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <new>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "csv_load.h"
#include "graph/data/config.h"
#include "graph/data/csv.h"
#include "graph/data/csv_pieces.h"
#include "graph/data/memory_budget.h"

// Allocations of this many bytes or more on any thread but the one that set
// it are refused, as an exhausted system refuses them; off by default.
std::atomic<size_t> refuseOtherThreadsFrom{std::numeric_limits<size_t>::max()};
std::atomic<std::thread::id> refusingThread{};

// The replacements below pair malloc with free; the compiler, seeing only
// the operators, would take them for a mismatch.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(size_t bytes) {
  if (bytes >= refuseOtherThreadsFrom.load(std::memory_order_relaxed) &&
      std::this_thread::get_id() != refusingThread.load())
    throw std::bad_alloc();
  if (void* block = std::malloc(bytes == 0 ? 1 : bytes)) return block;
  throw std::bad_alloc();
}
void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, size_t) noexcept { std::free(block); }

namespace {

using csvtest::Values;

// Reads text in reads of at most step bytes.
class TextReader : public graph::ByteReader {
 public:
  TextReader(std::string_view text, size_t step) : rest_(text), step_(step) {}
  korvo::Result<size_t> Read(char* buffer, size_t size) override {
    size_t count = std::min({size, rest_.size(), step_});
    rest_.copy(buffer, count);
    rest_.remove_prefix(count);
    return count;
  }

 private:
  std::string_view rest_;
  size_t step_;
};

constexpr uint64_t kNoLimit = std::numeric_limits<uint64_t>::max();

// Runs body in a child process under an address-space limit of what the
// process maps now and headroom bytes more; the child's exit status (0 when
// body returned without a test failure), or 128 + the signal that ended it.
template <typename Body>
int UnderAddressSpaceLimit(uint64_t headroom, Body body) {
  pid_t child = fork();
  if (child == 0) {
    std::ifstream status("/proc/self/status");
    std::string key;
    uint64_t kib = 0;
    while (status >> key)
      if (key == "VmSize:") {
        status >> kib;
        break;
      }
    rlimit limit{};
    limit.rlim_cur = limit.rlim_max = rlim_t((kib << 10) + headroom);
    if (kib == 0 || setrlimit(RLIMIT_AS, &limit) != 0) _exit(4);
    // The child must end here whatever happens, never return into the test.
    try {
      body();
      _exit(testing::Test::HasFailure() ? 5 : 0);
    } catch (...) {
      _exit(7);
    }
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::string Lines(int count, const std::string& line) {
  std::string text;
  for (int i = 0; i < count; ++i) text += line;
  return text;
}

// With no room for a thread's stack, a load meant for four workers and the
// registration meant for several threads run on the calling thread, with
// the values and messages of one pass.
TEST(CsvThreads, ThreadsThatCannotStartLeaveTheirWorkToTheCaller) {
  std::string text;
  for (int i = 1; i <= 20000; ++i) text += std::to_string(i) + "," + (i % 5000 == 0 ? "x" : std::to_string(-i)) + "\n";
  graph::CSVSource source;
  source.Filename = "data.csv";
  source.ColumnNames = {"a", "b"};
  source.RowName = "t";
  csvtest::Loaded expected = csvtest::Load(source, text);
  ASSERT_EQ(Values(expected.data, "a").size(), 20000u);

  int status = UnderAddressSpaceLimit(4 << 20, [&] {
    // The condition under test: no thread can start.
    bool started = true;
    try {
      std::thread([] {}).join();
    } catch (const std::system_error&) {
      started = false;
    }
    if (started) _exit(6);
    graph::MemoryBudget memory(kNoLimit);
    for (bool pieces : {true, false}) {
      graph::SeriesMap data;
      testing::internal::CaptureStdout();
      if (pieces) {
        TextReader reader(text, 4093);
        graph::LoadCsvPieces(source, reader, data, memory, {.threads = 4, .pieceBytes = 4096});
      } else {
        graph::CsvLines whole = graph::CsvLines::File(source, memory);
        whole.Parse(text.data(), text.data() + text.size(), true);
        whole.Register(data, 8);
      }
      EXPECT_EQ(testing::internal::GetCapturedStdout(), expected.printed) << pieces;
      for (const char* name : {"a", "b", "t"}) EXPECT_EQ(Values(data, name), Values(expected.data, name)) << name;
    }
  });
  ASSERT_NE(status, 6) << "a thread started under the limit: the test shows nothing";
  EXPECT_EQ(status, 0);
}

// A worker refused memory while parsing (its held messages outgrow what the
// system gives) stops the load at the first line of its piece, with the
// loader's stop line; the pieces before it are kept, and the process goes
// on.
TEST(CsvThreads, AWorkerOutOfMemoryStopsTheLoadAtItsPiece) {
  // 100,000 lines that parse but every 10,000th in the first pieces, then
  // lines that all fail: a piece of them holds 32,768 messages, more than a
  // worker may hold below the refusal (16,384 of 48 bytes).
  const int good = 100000;
  std::string text;
  for (int line = 1; line <= good; ++line) text += line % 10000 == 0 ? "y\n" : "1\n";
  text += Lines(100000, "x\n");
  graph::CSVSource source;
  source.Filename = "data.csv";
  source.ColumnNames = {"a"};
  graph::MemoryBudget memory(kNoLimit);
  graph::SeriesMap data;
  TextReader reader(text, 4093);
  refusingThread = std::this_thread::get_id();
  refuseOtherThreadsFrom = 1 << 20;
  testing::internal::CaptureStdout();
  graph::LoadCsvPieces(source, reader, data, memory, {.threads = 2, .pieceBytes = 64 << 10});
  std::string printed = testing::internal::GetCapturedStdout();
  refuseOtherThreadsFrom = std::numeric_limits<size_t>::max();

  const std::string stop = "Stopped reading data.csv at line ";
  size_t at = printed.rfind(stop);
  ASSERT_NE(at, std::string::npos) << printed.substr(0, 500);
  EXPECT_EQ(printed.substr(printed.size() - 16), ": out of memory\n") << printed.substr(at);
  EXPECT_EQ(printed.find('\n', at), printed.size() - 1);
  int64_t stopLine = std::stoll(printed.substr(at + stop.size()));
  // The piece that holds line 100,001 has more than 16,384 failed lines.
  EXPECT_GE(stopLine, good - 32768);
  EXPECT_LE(stopLine, good + 1);
  // Every line before the stop is kept, and every failed one among them
  // said so, in order.
  std::vector<float> kept = Values(data, "a");
  ASSERT_EQ(int64_t(kept.size()), stopLine - 1);
  std::string messages;
  for (int64_t line = 1; line < stopLine; ++line) {
    bool parses = line <= good && line % 10000 != 0;
    EXPECT_EQ(kept[size_t(line - 1)], parses ? 1.0f : 0.0f) << line;
    if (!parses) messages += "Parse line " + std::to_string(line) + " col 0 as float failed\n";
  }
  EXPECT_EQ(printed.substr(0, at), messages);
}

}  // namespace
