// The progress line: drawn on a terminal (a pseudo-terminal here) once the
// load has taken its time, erased at the end; never on anything else, and
// never on standard output.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "csv_compare.h"
#include "graph/data/load_progress.h"

namespace {

using namespace std::chrono_literals;

// All that was written to the other end of a terminal or pipe so far:
// reads until nothing more comes within a short while.
std::string Drain(int descriptor) {
  std::string text;
  char buffer[4096];
  for (pollfd wait{descriptor, POLLIN, 0}; poll(&wait, 1, 200) > 0;) {
    ssize_t got = read(descriptor, buffer, sizeof buffer);
    if (got <= 0) break;
    text.append(buffer, static_cast<size_t>(got));
  }
  return text;
}

// Reads all of text through a progress reader on terminal, pausing 30 ms
// between reads when slow, as a disk might: how long the reader lived.
std::chrono::steady_clock::duration ReadThrough(const std::string& text, int terminal, std::chrono::milliseconds after,
                                                bool slow) {
  auto start = std::chrono::steady_clock::now();
  csvtest::TextReader source(text, 1 << 16);
  graph::ProgressReader reader(source, "data\n.csv", text.size(), terminal, after);
  std::vector<char> buffer(1 << 16);
  for (;;) {
    korvo::Result<size_t> got = reader.Read(buffer.data(), buffer.size());
    EXPECT_TRUE(got.has_value());
    if (!got || *got == 0) break;
    if (slow) std::this_thread::sleep_for(30ms);
  }
  return std::chrono::steady_clock::now() - start;
}

class Progress : public testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, nullptr), 0); }
  void TearDown() override {
    close(master_);
    close(slave_);
  }
  int master_ = -1;
  int slave_ = -1;
};

TEST_F(Progress, DrawnInPlaceOnATerminalAndErasedAtTheEnd) {
  const std::string text(20 << 16, 'x');  // 20 reads
  testing::internal::CaptureStdout();
  auto lived = ReadThrough(text, slave_, 0ms, true);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  std::string drawn = Drain(master_);
  // Every drawing starts at the line's start and clears its rest; the name
  // is escaped, so the line stays one line.
  EXPECT_TRUE(drawn.starts_with("\rdata\\n.csv ")) << drawn;
  EXPECT_EQ(drawn.find('\n'), std::string::npos) << drawn;
  // The percentages of the drawings grow with the bytes read.
  std::vector<int> percents;
  for (size_t at = 0; (at = drawn.find("% ", at)) != std::string::npos; ++at)
    percents.push_back(std::stoi(drawn.substr(drawn.rfind(' ', at) + 1)));
  ASSERT_FALSE(percents.empty()) << drawn;
  EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end())) << drawn;
  EXPECT_GT(percents.back(), percents.front()) << drawn;
  EXPECT_LE(percents.back(), 100) << drawn;
  EXPECT_NE(drawn.find(" MB/s\x1b[K"), std::string::npos) << drawn;
  EXPECT_TRUE(drawn.ends_with("\r\x1b[K")) << drawn;
  // 20 reads 30 ms apart: more than one drawing, but at most one per 100 ms.
  size_t drawings = 0;
  for (size_t at = 0; (at = drawn.find("MB/s", at)) != std::string::npos; ++at) ++drawings;
  EXPECT_GE(drawings, 2u) << drawn;
  EXPECT_LE(drawings, size_t(lived / 100ms) + 1) << drawn;
}

TEST_F(Progress, NothingBeforeItsTimeHasCome) {
  ReadThrough(std::string(1 << 20, 'x'), slave_, 1h, false);
  EXPECT_EQ(Drain(master_), "");
}

TEST(ProgressOff, NothingWhenNotATerminal) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  ReadThrough(std::string(8 << 16, 'x'), ends[1], 0ms, false);
  close(ends[1]);
  EXPECT_EQ(Drain(ends[0]), "");
  close(ends[0]);
}

}  // namespace
