// The viewer under memory limits, on a chart of a million points: an
// address-space limit (ulimit -v) and a control group's limit, from too
// little to start up to enough for the whole chart. Every run either shows
// the chart or ends with one clear line and status 1; none aborts (status
// 134, "terminate called" on standard error) or is killed.
#include <X11/keysym.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "e2e_fixture.h"
#include "graph/data/memory_budget.h"
#include "status_assert.h"

namespace {

using e2e::kStartTimeout;
using e2e::kStepTimeout;

constexpr e2e::Rgb kGreen{0, 255, 0};
constexpr uint64_t kMiB = 1ull << 20;

// What one limited run came to.
struct Outcome {
  int status = -1;
  bool chart = false;  // the window showed the chart's points
  std::string output;
  std::string errors;
};

std::string Describe(const Outcome& outcome) {
  return "status " + std::to_string(outcome.status) + (outcome.chart ? ", chart shown" : ", no chart") +
         "\nstandard output:\n" + outcome.output.substr(0, 2000) + "\nstandard error:\n" +
         outcome.errors.substr(0, 2000);
}

// A folder with a chart of a million green points on a 1000 x 1000 grid,
// fitted to the window; its CSV file is about 8 MB.
class MillionPoints : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    char pattern[] = "/tmp/tarnel-limits-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
    std::ofstream points(folder_ / "points.csv");
    std::string text;
    for (int i = 0; i < 1'000'000; ++i) text += std::to_string(i % 1000) + "," + std::to_string(i / 1000) + "\n";
    points << text;
    std::ofstream(folder_ / "chart.json") << R"({
      "CSVSources": [{"Filename": "points.csv", "ColumnNames": ["x", "y"]}],
      "ConstSources": [{"Name": "one", "Value": 1}],
      "Plots": [{"Name": "grid", "Style": "Scatter", "X": "x", "Y": "y", "G": "one", "A": "one"}],
      "View": {"Fit": true}})";
    ASSERT_TRUE(points.good());
  }

  static void TearDownTestSuite() { std::filesystem::remove_all(folder_); }

  // Runs the viewer on the chart after the shell commands `setup`, in the
  // same process: waits for its window and the chart's points, then ends it
  // with Q; or, when it ends before its window stands, for its end.
  static Outcome Run(const std::string& setup) {
    Outcome outcome;
    e2e::XSession session;
    EXPECT_TRUE(Ok(e2e::ConnectWhenServerAccepts(session)));
    e2e::ChildOptions options{.program = "/bin/sh",
                              .args = {"-c", setup + " && exec \"$0\" chart.json", TARNEL_BINARY},
                              .workdir = folder_.string()};
    EXPECT_TRUE(Ok(session.Launch(options)));
    e2e::ChildProcess& viewer = session.viewer();
    if (session.WaitForWindow("Tarnel", kStartTimeout)) {
      auto deadline = std::chrono::steady_clock::now() + kStartTimeout;
      while (!outcome.chart && std::chrono::steady_clock::now() < deadline && viewer.Running()) {
        if (auto image = session.Capture()) {
          std::optional<e2e::Box> box = e2e::FindColour(*image, kGreen);
          outcome.chart = box && box->Width() > 400 && box->Height() > 300;
        }
        if (!outcome.chart) (void)session.WaitFrames(1, kStepTimeout);
      }
      if (viewer.Running()) {
        EXPECT_TRUE(Ok(session.TapKey(XK_q)));
      }
    }
    if (auto status = viewer.WaitExit(kStepTimeout)) outcome.status = *status;
    outcome.output = viewer.Output();
    outcome.errors = viewer.Errors();
    return outcome;
  }

  // Neither an abort nor a kill; a chart ended by Q with "Exit OK", or one
  // line starting with `failure` and status 1.
  static void ExpectCleanEnd(const Outcome& outcome, bool chart, const std::string& failure, const std::string& what) {
    SCOPED_TRACE(what + ": " + Describe(outcome));
    EXPECT_NE(outcome.status, 134);
    EXPECT_EQ(outcome.errors.find("terminate called"), std::string::npos);
    EXPECT_EQ(outcome.chart, chart);
    if (chart) {
      EXPECT_EQ(outcome.status, 0);
      EXPECT_EQ(outcome.output, "Exit OK\n");
    } else {
      EXPECT_EQ(outcome.status, 1);
      EXPECT_EQ(outcome.output.rfind(failure, 0), 0u);
      EXPECT_EQ(outcome.output.find('\n'), outcome.output.size() - 1);
    }
  }

  static std::filesystem::path folder_;
};

std::filesystem::path MillionPoints::folder_;

// From too little for the dynamic loader's libraries to matter, past what
// the driver and the off-screen framebuffer need (about 750 MiB here) and
// the start's minimum, up to room for every value several times over.
TEST_F(MillionPoints, AddressSpaceLimits) {
  const uint64_t kStartKib = graph::kStartAddressSpaceBytes >> 10;
  const uint64_t limitsKib[] = {20'000,        400'000,        740'000,   kStartKib - 1, kStartKib,
                                1'075'000,     1'200'000,      1'250'000, 1'275'000,     1'500'000};
  for (uint64_t kib : limitsKib) {
    bool enough = kib >= kStartKib;
    ExpectCleanEnd(Run("ulimit -v " + std::to_string(kib)), enough, "Cannot start: the address-space limit",
                   "ulimit -v " + std::to_string(kib));
  }
}

// The process's own memory control group, where it may make groups below
// it: the folder of its v1 memory group, or of its v2 group when that hands
// the memory controller down; nothing otherwise, with the reason.
struct GroupPlace {
  std::filesystem::path folder;
  const char* limitFile;
};

std::optional<GroupPlace> OwnMemoryGroup(std::string& reason) {
  std::ifstream cgroups("/proc/self/cgroup");
  std::string line;
  while (std::getline(cgroups, line)) {
    size_t first = line.find(':');
    size_t second = line.find(':', first + 1);
    if (first == std::string::npos || second == std::string::npos) continue;
    std::string controllers = "," + line.substr(first + 1, second - first - 1) + ",";
    std::string path = line.substr(second + 1);
    if (controllers.find(",memory,") != std::string::npos)
      return GroupPlace{"/sys/fs/cgroup/memory" + path, "memory.limit_in_bytes"};
    if (controllers == ",," && line.rfind("0:", 0) == 0) {
      std::ifstream handed("/sys/fs/cgroup" + path + "/cgroup.subtree_control");
      std::string names;
      std::getline(handed, names);
      if (("  " + names + " ").find(" memory ") != std::string::npos)
        return GroupPlace{"/sys/fs/cgroup" + path, "memory.max"};
    }
  }
  reason = "this process has no memory control group it may make groups in (no v1 memory hierarchy, and its v2 "
           "group does not hand the memory controller down)";
  return std::nullopt;
}

// A memory control group made below the process's own for one run, and
// removed with it.
class LimitedGroup {
 public:
  LimitedGroup(const GroupPlace& place, uint64_t limitBytes, std::string& failure) {
    folder_ = place.folder / ("tarnel-limit-" + std::to_string(getpid()) + "-" + std::to_string(limitBytes));
    std::error_code error;
    if (!std::filesystem::create_directory(folder_, error)) {
      failure = "cannot make " + folder_.string() + ": " + error.message();
      folder_.clear();
      return;
    }
    std::ofstream(folder_ / place.limitFile) << limitBytes;
    std::ifstream written(folder_ / place.limitFile);
    uint64_t read = 0;
    if (!(written >> read) || read > limitBytes || read < limitBytes - 4096)
      failure = "cannot set " + (folder_ / place.limitFile).string();
  }
  ~LimitedGroup() {
    if (!folder_.empty()) rmdir(folder_.c_str());
  }
  // The shell command that moves the shell (and so the viewer it becomes)
  // into the group.
  std::string Enter() const { return "echo $$ > " + (folder_ / "cgroup.procs").string(); }

 private:
  std::filesystem::path folder_;
};

// Below the start's minimum room the viewer says so; above it the chart
// shows, and the kernel never has to kill the viewer for its memory.
TEST_F(MillionPoints, ControlGroupLimits) {
  std::string reason;
  std::optional<GroupPlace> place = OwnMemoryGroup(reason);
  if (!place) GTEST_SKIP() << reason;
  // Just above the minimum, as the new group's usage counts from the shell
  // on.
  const uint64_t limitsMiB[] = {64, (graph::kStartGroupRoomBytes / kMiB) - 1,
                                (graph::kStartGroupRoomBytes / kMiB) + 16, 512, 1024};
  for (uint64_t mib : limitsMiB) {
    std::string failure;
    LimitedGroup group(*place, mib * kMiB, failure);
    if (!failure.empty()) GTEST_SKIP() << failure;
    bool enough = mib * kMiB >= graph::kStartGroupRoomBytes;
    ExpectCleanEnd(Run(group.Enter()), enough, "Cannot start: the control group leaves",
                   std::to_string(mib) + " MiB control group");
  }
}

}  // namespace
