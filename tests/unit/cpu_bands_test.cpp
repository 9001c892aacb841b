// Bands of rows drawn on threads: every row drawn once by one band, a band
// that refuses or a stop ends the pass, the stop asked on the calling
// thread only, and the driver's float rules held on the drawing threads
// alone.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "graph/draw/cpu_bands.h"
#include "graph/draw/driver_floats.h"

namespace {

using graph::BandProgress;
using graph::BandRows;
using graph::PassEnd;

// Read through volatile, so that the products below are made at run time
// under the thread's float modes rather than by the compiler.
volatile float subnormal = 5e-39f;
volatile float large = 1e37f;

TEST(CpuBands, EveryRowOnceWhateverTheBandCount) {
  for (unsigned bands : {1u, 2u, 7u, 600u, 5000u}) {
    SCOPED_TRACE(bands);
    std::vector<std::atomic<int>> drawn(600);
    std::atomic<int> calls{0};
    const PassEnd end = graph::DrawInBands(bands, 600, nullptr, [&](BandRows rows, BandProgress&) {
      ++calls;
      for (int row = rows.first; row < rows.end; ++row) ++drawn[size_t(row)];
      return true;
    });
    EXPECT_EQ(end, PassEnd::Drawn);
    EXPECT_EQ(calls, int(std::min(bands, 600u)));
    for (const std::atomic<int>& count : drawn) EXPECT_EQ(count, 1);
  }
  EXPECT_EQ(graph::BandCount(5, 3), 3u);
  EXPECT_EQ(graph::BandCount(1000, 600), graph::kMostBands);
  EXPECT_EQ(graph::BandCount(0, 600), std::max(1u, std::thread::hardware_concurrency()));
}

TEST(CpuBands, RefusedBandEndsThePass) {
  for (unsigned bands : {1u, 3u}) {
    // The first band refuses.
    const PassEnd end =
        graph::DrawInBands(bands, 90, nullptr, [](BandRows rows, BandProgress&) { return rows.first != 0; });
    EXPECT_EQ(end, PassEnd::Refused) << bands;
  }
}

// Each band passes checkpoints until the pass ends (at most 1,000); the
// stop answers true at its second asking.
TEST(CpuBands, StopAskedOnTheCallingThreadEndsEveryBand) {
  for (unsigned bands : {1u, 2u, 7u}) {
    SCOPED_TRACE(bands);
    const std::thread::id caller = std::this_thread::get_id();
    int asked = 0;
    std::mutex mutex;
    std::vector<int> checkpoints;
    const PassEnd end = graph::DrawInBands(
        bands, 70,
        [&] {
          EXPECT_EQ(std::this_thread::get_id(), caller);
          return ++asked == 2;
        },
        [&](BandRows, BandProgress& progress) {
          int passed = 0;
          while (passed < 1000 && progress.Checkpoint()) {
            ++passed;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
          }
          std::lock_guard lock(mutex);
          checkpoints.push_back(passed);
          return true;
        });
    EXPECT_EQ(end, PassEnd::Stopped);
    EXPECT_EQ(asked, 2);
    // Every band that started ended early.
    EXPECT_FALSE(checkpoints.empty());
    for (int passed : checkpoints) EXPECT_LT(passed, 1000);
  }
}

TEST(CpuBands, DriverFloatRulesOnTheDrawingThreadsOnly) {
  for (unsigned bands : {1u, 4u}) {
    std::atomic<int> flushed{0};
    graph::DrawInBands(bands, 40, nullptr, [&](BandRows, BandProgress&) {
      if (subnormal * large == 0.0f) ++flushed;
      return true;
    });
    EXPECT_EQ(flushed, int(bands)) << bands;
    std::atomic<int> ran{0};
    graph::RunOnThreads(bands, [&](unsigned) {
      if (subnormal * large == 0.0f) ++ran;
    });
    EXPECT_EQ(ran, int(bands)) << bands;
    // The calling thread's arithmetic is left as it was.
    EXPECT_NE(subnormal * large, 0.0f);
  }
  EXPECT_EQ(graph::TakenByDriver(5e-39f), 0.0f);
  EXPECT_EQ(graph::TakenByDriver(-1e-45f), 0.0f);
  EXPECT_EQ(graph::TakenByDriver(1.2e-38f), 1.2e-38f);
}

TEST(CpuBands, RunOnThreadsRunsEachIndexOnce) {
  for (unsigned count : {1u, 2u, 9u}) {
    std::vector<std::atomic<int>> runs(count);
    graph::RunOnThreads(count, [&](unsigned index) { ++runs[index]; });
    for (const std::atomic<int>& run : runs) EXPECT_EQ(run, 1) << count;
  }
}

}  // namespace
