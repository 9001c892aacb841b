// The pace of followed data, and the follower's wake-ups: one per batch
// taken, never none for data that waits.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "graph/data/follow_pace.h"
#include "graph/data/follow_watch.h"

namespace {

using graph::FollowPace;
using namespace std::chrono_literals;

TEST(FollowPace, DueAtOnceAtFirstThenOncePerPeriod) {
  // Time points are passed in, so the test moves the clock by hand and never sleeps.
  const FollowPace::Clock::time_point start{1000s};
  FollowPace pace;
  EXPECT_TRUE(pace.Due(start));
  EXPECT_EQ(pace.Left(start), 0ns);
  pace.Taken(start);
  struct Case {
    FollowPace::Clock::duration after;
    bool due;
    FollowPace::Clock::duration left;
  };
  // The edge is exact: 1 ns before the period ends nothing is due, at the period it is. Long
  // after, Left stays at 0 and does not go negative.
  const Case cases[] = {
      {0ns, false, FollowPace::kPeriod},
      {1ms, false, FollowPace::kPeriod - 1ms},
      {FollowPace::kPeriod - 1ns, false, 1ns},
      {FollowPace::kPeriod, true, 0ns},
      {1h, true, 0ns},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.after.count()) + " ns after the take");
    EXPECT_EQ(pace.Due(start + c.after), c.due);
    EXPECT_EQ(pace.Left(start + c.after), c.left);
  }
  // The period counts from the last take.
  pace.Taken(start + 1h);
  // Counted from the first take this would be long overdue; the second take makes it wait again.
  EXPECT_FALSE(pace.Due(start + 1h + 1ms));
  EXPECT_TRUE(pace.Due(start + 1h + FollowPace::kPeriod));
}

// Waits up to 5 s for done.
template <typename Done>
bool WaitFor(Done done) {
  // done is tested before the deadline, so a condition that already holds returns without
  // sleeping.
  for (auto deadline = std::chrono::steady_clock::now() + 5s; !done();) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

class FollowerWakes : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/tarnel-follow-wakes-XXXXXX";
    dir_ = mkdtemp(pattern);
    path_ = dir_ + "/followed.csv";
    std::ofstream(path_) << "1,2\n";
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // O_APPEND puts the text after what is there, and the whole text goes in with one write; a short
  // write fails the check.
  void Append(const std::string& text) {
    const int file = open(path_.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    ASSERT_GE(file, 0);
    ASSERT_EQ(write(file, text.data(), text.size()), ssize_t(text.size()));
    close(file);
  }

  std::string dir_, path_;
};

TEST_F(FollowerWakes, OncePerTakeAndAgainForDataAfterATake) {
  // Atomic because the callback runs while the test's thread waits. Declared before the follower,
  // it also outlives it.
  std::atomic<int> wakes{0};
  graph::CSVSource source;
  source.Filename = path_;
  source.ColumnNames = {"x", "y"};
  graph::FileFollower follower({{0, source}}, [&] { ++wakes; });
  // The row written in SetUp, 4 bytes, causes this first wake; nothing has been appended yet.
  ASSERT_TRUE(WaitFor([&] { return wakes == 1; }));
  EXPECT_EQ(follower.BytesRead(), 4u);
  EXPECT_TRUE(follower.Waiting());

  // Batches that come while one waits add to it without waking again.
  Append("3,4\n");
  // Waiting for 4 + 4 = 8 bytes makes sure this row has been read before the next is written, so
  // the two arrive as separate batches.
  ASSERT_TRUE(WaitFor([&] { return follower.BytesRead() == 8; }));
  Append("5,6\n");
  ASSERT_TRUE(WaitFor([&] { return follower.BytesRead() == 12; }));
  // Checked only once all 12 bytes are read, when a surplus wake for the earlier row would show.
  EXPECT_EQ(wakes, 1);
  auto taken = follower.Take();
  ASSERT_EQ(taken.size(), 1u);
  // The three batches come out as one entry, with their rows in file order.
  EXPECT_EQ(taken[0].second.columns.at(0), (std::vector<float>{1, 3, 5}));
  EXPECT_FALSE(follower.Waiting());

  // After a take the next batch wakes the taker again.
  Append("7,8\n");
  ASSERT_TRUE(WaitFor([&] { return wakes == 2; }));
  EXPECT_TRUE(follower.Waiting());
  taken = follower.Take();
  ASSERT_EQ(taken.size(), 1u);
  // Only the new row is handed over; those taken before do not come again.
  EXPECT_EQ(taken[0].second.columns.at(1), (std::vector<float>{8}));
}

}  // namespace
