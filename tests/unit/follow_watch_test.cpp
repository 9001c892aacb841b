// The follower reading real files: gzip members as they are appended, whole
// or split across writes; a file that changes between text and gzip data is
// read anew from its start, however it was replaced; and what waits is
// taken in slices, in order, nothing lost.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "graph/data/follow_watch.h"
#include "gzip_member.h"

namespace {

using graph::FileFollower;
using graph::FollowBatch;
using namespace std::chrono_literals;

class Follower : public testing::Test {
 public:
  void SetUp() override {
    char pattern[] = "/tmp/tarnel-follow-watch-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string Path(const std::string& name) const { return dir_ + "/" + name; }

  // Writes bytes at offset in one write: flags O_APPEND appends, O_TRUNC
  // empties the file first, neither writes over what is there.
  void Write(const std::string& name, const std::string& bytes, int flags, off_t offset = 0) {
    const int file = open(Path(name).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | flags, 0600);
    ASSERT_GE(file, 0);
    const ssize_t wrote = (flags & O_APPEND) ? write(file, bytes.data(), bytes.size())
                                             : pwrite(file, bytes.data(), bytes.size(), offset);
    ASSERT_EQ(wrote, ssize_t(bytes.size()));
    close(file);
  }

  graph::CSVSource Source(const std::string& name, std::vector<std::string> columns) const {
    graph::CSVSource source;
    source.Filename = Path(name);
    source.ColumnNames = std::move(columns);
    return source;
  }

  std::string dir_;
};

// Takes from follower into gathered until done holds for it, or 5 s pass.
bool Gather(FileFollower& follower, FollowBatch& gathered, const std::function<bool(const FollowBatch&)>& done) {
  for (auto deadline = std::chrono::steady_clock::now() + 5s; !done(gathered);) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    for (auto& [index, batch] : follower.Take()) gathered.Append(std::move(batch));
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

bool Holds(const FollowBatch& batch, const std::vector<float>& x) { return !batch.columns.empty() && batch.columns[0] == x; }

// Waits until the follower has read bytes in all.
bool ReadUpTo(const FileFollower& follower, uint64_t bytes) {
  for (auto deadline = std::chrono::steady_clock::now() + 5s; follower.BytesRead() < bytes;) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

// Members appended one by one add their lines; a member written in two
// pieces, the first ending inside a line, adds its lines once, whole; no
// line is read as text.
TEST_F(Follower, GzipMembersAddTheirLinesAsTheyAreAppended) {
  const std::string first = gziptest::Member("1,10\n");
  ASSERT_NO_FATAL_FAILURE(Write("f.csv.gz", first, O_TRUNC));
  testing::internal::CaptureStdout();
  FileFollower follower({{0, Source("f.csv.gz", {"x", "y"})}}, [] {});
  FollowBatch gathered;
  EXPECT_TRUE(Gather(follower, gathered, [](const FollowBatch& b) { return Holds(b, {1}); }));

  ASSERT_NO_FATAL_FAILURE(Write("f.csv.gz", gziptest::Member("2,20\n3,"), O_APPEND));
  EXPECT_TRUE(Gather(follower, gathered, [](const FollowBatch& b) { return Holds(b, {1, 2}); }));
  ASSERT_NO_FATAL_FAILURE(Write("f.csv.gz", gziptest::Member("30\n"), O_APPEND));
  EXPECT_TRUE(Gather(follower, gathered, [](const FollowBatch& b) { return Holds(b, {1, 2, 3}); }));

  const std::string split = gziptest::Member("4,40\n5,50\n");
  const uint64_t before = follower.BytesRead();
  ASSERT_NO_FATAL_FAILURE(Write("f.csv.gz", split.substr(0, split.size() / 2), O_APPEND));
  ASSERT_TRUE(ReadUpTo(follower, before + split.size() / 2));
  ASSERT_NO_FATAL_FAILURE(Write("f.csv.gz", split.substr(split.size() / 2), O_APPEND));
  EXPECT_TRUE(Gather(follower, gathered, [](const FollowBatch& b) { return Holds(b, {1, 2, 3, 4, 5}); }))
      << testing::PrintToString(gathered.columns);
  ASSERT_EQ(gathered.columns.size(), 2u);
  EXPECT_EQ(gathered.columns[1], (std::vector<float>{10, 20, 30, 40, 50}));
  EXPECT_FALSE(gathered.restart);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

// Text replaced by gzip data and that by text again, each time in one of
// three ways: written over in place and longer (no truncation to see),
// emptied and written, or a new file renamed over the name. Each time the
// file is read anew from its start, its old values dropped.
TEST_F(Follower, AChangeBetweenTextAndGzipDataReadsTheFileAnew) {
  // Longer than the gzip data it replaces.
  std::string longText;
  for (int i = 0; i < 30; ++i) longText += "7,70\n";
  const std::vector<float> sevens(30, 7);
  const struct {
    const char* how;
    std::function<void(Follower&, const std::string&)> replace;
  } ways[] = {
      {"in place", [](Follower& t, const std::string& bytes) { t.Write("f.csv", bytes, 0); }},
      {"emptied first", [](Follower& t, const std::string& bytes) { t.Write("f.csv", bytes, O_TRUNC); }},
      {"renamed over",
       [](Follower& t, const std::string& bytes) {
         t.Write("new", bytes, O_TRUNC);
         ASSERT_EQ(std::rename(t.Path("new").c_str(), t.Path("f.csv").c_str()), 0);
       }},
  };
  for (const auto& way : ways) {
    SCOPED_TRACE(way.how);
    ASSERT_NO_FATAL_FAILURE(Write("f.csv", "1,10\n2,20\n", O_TRUNC));
    testing::internal::CaptureStdout();
    {
      FileFollower follower({{0, Source("f.csv", {"x", "y"})}}, [] {});
      FollowBatch gathered;
      EXPECT_TRUE(Gather(follower, gathered, [](const FollowBatch& b) { return Holds(b, {1, 2}); }));

      const std::string compressed = gziptest::Member("3,30\n4,40\n5,50\n");
      ASSERT_GT(compressed.size(), 10u);
      ASSERT_LT(compressed.size(), longText.size());
      ASSERT_NO_FATAL_FAILURE(way.replace(*this, compressed));
      FollowBatch fresh;
      EXPECT_TRUE(Gather(follower, fresh, [](const FollowBatch& b) { return Holds(b, {3, 4, 5}); }))
          << testing::PrintToString(fresh.columns);
      EXPECT_TRUE(fresh.restart);

      ASSERT_NO_FATAL_FAILURE(way.replace(*this, longText));
      FollowBatch text;
      EXPECT_TRUE(Gather(follower, text, [&](const FollowBatch& b) { return Holds(b, sevens); }))
          << testing::PrintToString(text.columns);
      EXPECT_TRUE(text.restart);
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  }
}

// A burst waits whole and is taken in slices: no take holds more than its
// limit, shared equally by the sources that have values waiting, and the
// slices joined are every line in file order.
TEST_F(Follower, ABurstIsTakenInSlicesInOrderWithNothingLost) {
  constexpr int kBurst = 100000, kSmall = 10;
  constexpr size_t kLimit = 3000;
  std::string burst, small;
  for (int i = 0; i < kBurst; ++i) burst += std::to_string(i) + "," + std::to_string(-i) + "\n";
  for (int i = 0; i < kSmall; ++i) small += std::to_string(i) + "\n";
  ASSERT_NO_FATAL_FAILURE(Write("burst.csv", burst, O_TRUNC));
  ASSERT_NO_FATAL_FAILURE(Write("small.csv", small, O_TRUNC));
  graph::CSVSource numbered = Source("small.csv", {"n"});
  numbered.RowName = "line";
  FileFollower follower({{4, Source("burst.csv", {"x", "y"})}, {7, numbered}}, [] {});
  ASSERT_TRUE(ReadUpTo(follower, burst.size() + small.size()));

  std::vector<float> x, y, n, line;
  int takes = 0;
  for (auto deadline = std::chrono::steady_clock::now() + 5s;
       x.size() < size_t(kBurst) || n.size() < size_t(kSmall);) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << x.size() << " and " << n.size() << " lines taken";
    auto taken = follower.Take(kLimit);
    if (taken.empty()) continue;
    ++takes;
    for (auto& [index, batch] : taken) {
      EXPECT_LE(batch.Values(), kLimit / taken.size()) << "take " << takes;
      EXPECT_GT(batch.Lines(), 0u) << "take " << takes;
      EXPECT_FALSE(batch.restart);
      ASSERT_TRUE(index == 4 || index == 7);
      std::vector<float>& first = index == 4 ? x : n;
      first.insert(first.end(), batch.columns.at(0).begin(), batch.columns.at(0).end());
      std::vector<float>& second = index == 4 ? y : line;
      const std::vector<float>& more = index == 4 ? batch.columns.at(1) : batch.rownumbers;
      second.insert(second.end(), more.begin(), more.end());
    }
  }
  EXPECT_GE(takes, int(2 * kBurst / kLimit));
  EXPECT_FALSE(follower.Waiting());
  ASSERT_EQ(x.size(), size_t(kBurst));
  ASSERT_EQ(y.size(), size_t(kBurst));
  for (int i = 0; i < kBurst; ++i) {
    ASSERT_EQ(x[i], float(i)) << "line " << i + 1;
    ASSERT_EQ(y[i], float(-i)) << "line " << i + 1;
  }
  std::vector<float> want, wantLines;
  for (int i = 0; i < kSmall; ++i) {
    want.push_back(float(i));
    wantLines.push_back(float(i + 1));
  }
  EXPECT_EQ(n, want);
  EXPECT_EQ(line, wantLines);
}

}  // namespace
