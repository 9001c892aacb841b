// Bands of rows when the system refuses threads (an address-space limit
// leaves no room for their stacks): the calling thread draws every band
// itself, with the driver's float rules, instead of the process ending.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <fstream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "graph/draw/cpu_bands.h"

namespace {

volatile float subnormal = 5e-39f;
volatile float large = 1e37f;

// Runs body in a child process under an address-space limit of what the
// process maps now and 4 MiB more; the child's exit status (0 when body
// returned without a test failure, 6 when a thread could still start), or
// 128 + the signal that ended it.
template <typename Body>
int WithoutThreads(Body body) {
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
    limit.rlim_cur = limit.rlim_max = rlim_t((kib << 10) + (4 << 20));
    if (kib == 0 || setrlimit(RLIMIT_AS, &limit) != 0) _exit(4);
    try {
      std::thread([] {}).join();
      _exit(6);
    } catch (const std::system_error&) {
    }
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

TEST(CpuBandsThreads, ThreadsThatCannotStartLeaveTheirBandsToTheCaller) {
  const int status = WithoutThreads([] {
    std::vector<int> drawn(300, 0);
    int flushed = 0;
    const std::thread::id caller = std::this_thread::get_id();
    const graph::PassEnd end = graph::DrawInBands(4, 300, nullptr, [&](graph::BandRows rows, graph::BandProgress&) {
      EXPECT_EQ(std::this_thread::get_id(), caller);
      if (subnormal * large == 0.0f) ++flushed;
      for (int row = rows.first; row < rows.end; ++row) ++drawn[size_t(row)];
      return true;
    });
    EXPECT_EQ(end, graph::PassEnd::Drawn);
    EXPECT_EQ(flushed, 4);
    for (int count : drawn) EXPECT_EQ(count, 1);
    std::vector<int> runs(5, 0);
    graph::RunOnThreads(5, [&](unsigned index) { ++runs[index]; });
    EXPECT_EQ(runs, std::vector<int>(5, 1));
  });
  EXPECT_EQ(status, 0);
}

}  // namespace
