// The GL error reporter against real GL errors of the driver.
#include <gtest/gtest.h>

#include "gl_context.h"
#include "korvo/err.h"

namespace {

using ErrTest = GlTest;

TEST(Err2Str, NamesTheThreeKnownCodes) {
  EXPECT_EQ(korvo::err2str(1280), "invalid enum");
  EXPECT_EQ(korvo::err2str(1281), "invalid value");
  EXPECT_EQ(korvo::err2str(1282), "invalid operation");
  EXPECT_EQ(korvo::err2str(1286), "???");
  EXPECT_EQ(korvo::err2str(0), "???");
}

TEST_F(ErrTest, NothingPendingPrintsNothingAndCountsNothing) {
  int before = korvo::ReportedGlErrors();
  testing::internal::CaptureStdout();
  korvo::DumpErr();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(korvo::ReportedGlErrors(), before);
}

// Each call takes one pending code and reports it; the driver keeps one
// pending code at a time (Mesa drops an error raised while one is pending),
// so two errors with a report after each give two lines.
TEST_F(ErrTest, EachCallReportsOnePendingError) {
  int before = korvo::ReportedGlErrors();
  testing::internal::CaptureStdout();
  glEnable(0x1234);  // invalid enum
  korvo::DumpErr();
  korvo::DumpErr();           // nothing left pending
  glBindVertexArray(987654);  // invalid operation: not a vertex array name
  korvo::DumpErr();
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "OpenGL error 1280 ( invalid enum )\n"
            "OpenGL error 1282 ( invalid operation )\n");
  EXPECT_EQ(korvo::ReportedGlErrors(), before + 2);
}

// The third reported error ends the process with status 2 and
// "too many errors" on standard error.
TEST_F(ErrTest, ThirdErrorStopsWithStatusTwo) {
  // A forked child cannot use the parent's GL context; re-run instead.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        for (int i = 0; i < 3; ++i) {
          glBindVertexArray(987654);
          korvo::DumpErr();
        }
        std::exit(0);
      },
      testing::ExitedWithCode(2), "too many errors");
}

}  // namespace
