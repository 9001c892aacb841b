// The viewer's standard streams at their edges: started with some of them
// closed, and with standard output on a device that refuses every write.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e_fixture.h"
#include "status_assert.h"

namespace {

using e2e::kLeftButton;
using e2e::kStepTimeout;

struct ClosedCase {
  const char* what;
  std::vector<int> closed;
};

// With standard output closed, the X connection would take descriptor 1
// and the pick's line would go into the X stream, where the viewer waits
// for a reply for ever. The pick must still act (B of pick.json picked, A
// hidden) and Q must still end the run with status 0.
TEST(StandardStreams, ClosedAtStartTheViewerStillPicksAndQuits) {
  const std::vector<ClosedCase> cases = {
      {"standard output closed", {1}},
      {"all three closed", {0, 1, 2}},
  };
  for (const ClosedCase& c : cases) {
    SCOPED_TRACE(c.what);
    e2e::ViewerRun run;
    ASSERT_TRUE(Ok(run.Start("pick.json", {.closed = c.closed})));
    e2e::XSession& session = run.session();
    ASSERT_TRUE(Ok(session.Click(kLeftButton, 500, 300, kStepTimeout)));
    EXPECT_TRUE(Ok(session.WaitForPixel(
        200, 150, [](e2e::Rgb pixel) { return e2e::Near(pixel, e2e::kBlack); }, kStepTimeout)));
    ASSERT_TRUE(Ok(session.TapKey(XK_q)));
    auto status = session.viewer().WaitExit(kStepTimeout);
    ASSERT_TRUE(Ok(status));
    EXPECT_EQ(*status, 0);
    EXPECT_EQ(session.viewer().Output(), "");
  }
}

// On a full device the two load messages of messages.json and "Exit OK"
// all fail: the first failure is said once on standard error, and the run
// ends with status 3 instead of 0.
TEST(StandardStreams, WriteFailuresAreSaidOnceAndEndWithStatusThree) {
  e2e::ViewerRun run;
  ASSERT_TRUE(Ok(run.Start("messages.json", {.stdout_file = "/dev/full"})));
  ASSERT_TRUE(Ok(run.session().TapKey(XK_q)));
  auto status = run.session().viewer().WaitExit(kStepTimeout);
  ASSERT_TRUE(Ok(status));
  EXPECT_EQ(*status, 3);
  EXPECT_EQ(run.session().viewer().Errors(), "Cannot write to standard output: No space left on device\n");
}

// The same chart on a working output: its two messages and "Exit OK", status
// 0, nothing on standard error.
TEST(StandardStreams, WorkingOutputEndsWithStatusZero) {
  e2e::ViewerRun run;
  ASSERT_TRUE(Ok(run.Start("messages.json")));
  auto output = run.Quit();
  ASSERT_TRUE(Ok(output));
  EXPECT_EQ(*output, "No data for nosuchx\nNo data for nosuchy\nExit OK\n");
  EXPECT_EQ(run.session().viewer().Errors(), "");
}

}  // namespace
