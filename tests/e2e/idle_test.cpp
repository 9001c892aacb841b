// A viewer left alone draws nothing and uses next to no processor time; a
// repaint request, a key or the wheel wakes it at once.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "e2e_fixture.h"
#include "status_assert.h"

namespace {

using namespace std::chrono_literals;
using e2e::kStepTimeout;

// How long the viewer is watched while nothing happens, and the processor
// time it may take meanwhile: 0.1 s of 3 s, where drawing frame after
// frame takes more than a whole core.
constexpr e2e::Timeout kIdlePeriod = 3s;
constexpr double kIdleCpuSeconds = 0.1;

// Waits until a stretch of kQuiet passes without a frame: the answers to
// repaint requests still on their way (each wait for a frame asks for one
// and may be met by an earlier frame) have been drawn by then.
void WaitUntilQuiet(e2e::XSession& session) {
  constexpr e2e::Timeout kQuiet = 300ms;
  auto deadline = std::chrono::steady_clock::now() + kStepTimeout;
  for (;;) {
    auto frames = session.CountFramesDuring(kQuiet);
    ASSERT_TRUE(Ok(frames));
    if (*frames == 0) return;
    ASSERT_TRUE(std::chrono::steady_clock::now() < deadline)
        << "the viewer keeps drawing: " << *frames << " frames in the last " << kQuiet.count() << " ms";
  }
}

// Once quiet, watches the run for kIdlePeriod: no frame may be drawn and
// the process's processor time may barely move.
void ExpectIdle(e2e::ViewerRun& run) {
  ASSERT_NO_FATAL_FAILURE(WaitUntilQuiet(run.session()));
  const pid_t pid = run.session().viewer().pid();
  const double before = e2e::ProcessCpuSeconds(pid);
  auto frames = run.session().CountFramesDuring(kIdlePeriod);
  const double after = e2e::ProcessCpuSeconds(pid);
  ASSERT_TRUE(Ok(frames));
  ASSERT_GE(before, 0);
  EXPECT_EQ(*frames, 0);
  EXPECT_LE(after - before, kIdleCpuSeconds);
}

TEST(Idle, AViewerLeftAloneDrawsNothingAndWaits) {
  for (const char* chart : {"pick.json", "../empty_chart.json"}) {
    SCOPED_TRACE(chart);
    e2e::ViewerRun run;
    ASSERT_TRUE(Ok(run.Start(chart)));
    ExpectIdle(run);
    ASSERT_TRUE(Ok(run.Quit()));
  }
}

// After a while of waiting, each of these makes at least one frame without
// any repaint request, and the viewer is idle again afterwards.
TEST(Idle, InputWakesTheWaitingViewer) {
  e2e::ViewerRun run;
  ASSERT_TRUE(Ok(run.Start("pick.json")));
  ExpectIdle(run);
  e2e::XSession& session = run.session();

  auto frames = session.CountFramesDuring(1s, [&] { return session.TapKey(XK_a); });
  ASSERT_TRUE(Ok(frames));
  EXPECT_GE(*frames, 1) << "after a tap of A";

  frames = session.CountFramesDuring(1s, [&] { return session.Scroll(1); });
  ASSERT_TRUE(Ok(frames));
  EXPECT_GE(*frames, 1) << "after a wheel step";

  ExpectIdle(run);
  ASSERT_TRUE(Ok(run.Quit()));
}

}  // namespace
