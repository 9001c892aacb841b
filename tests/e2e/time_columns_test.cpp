// Data files whose X is a time, opened directly as users bring them: ISO
// date-times with a blank, 19-Sep-03 prices newest first (candles), Unix
// seconds to the microsecond in a column named time. Each opens as it is,
// a click picks the point it should (the pick line is as for numbers), and
// --print-config shows the Times it used.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "e2e_fixture.h"
#include "status_assert.h"
#include "x_session.h"

namespace {

using e2e::ChildOptions;
using e2e::kStartTimeout;
using e2e::kStepTimeout;
using e2e::ViewerRun;
using e2e::XSession;

constexpr int kLeftButton = 1;

struct Shape {
  const char* file;
  const char* text;
  const char* times;  // what --print-config shows of them
  int x, y;           // a spot on the plot, in the fitted view
  const char* pick;   // the line a click there prints
};

// Fitted with a margin of 5 %: the first point at x 40, the last at 760;
// the lowest value at y 570, the highest at 30. Lines rise from point 0
// to point 1 (a quarter of the way up is picked as point 1); the middle
// candle's body spans y 210 to 390.
const Shape kShapes[] = {
    {"temperatures.csv", "Date,Temperature\n2010/01/01 00:00,0\n2010/01/01 01:00,10\n2010/01/01 02:00,0\n",
     R"("Times": {"Date": "auto"})", 130, 435, "Temperature 1"},
    {"prices.csv",
     "Date,Open,High,Low,Close,Volume\n19-Sep-03,14,18,12,16,100\n18-Sep-03,10,30,0,20,200\n"
     "17-Sep-03,14,18,12,16,300\n",
     R"("Times": {"Date": "auto"})", 400, 300, "candles 1"},
    {"log.csv", "time,cpu\n1800000000.000001,0\n1800000000.500000,10\n1800000001.000000,0\n",
     R"("Times": {"time": "s"})", 130, 435, "cpu 1"},
};

class TimeColumns : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/tarnel-time-columns-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    for (const Shape& shape : kShapes) std::ofstream(dir_ + "/" + shape.file) << shape.text;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string dir_;
};

TEST_F(TimeColumns, TheThreeShapesOpenDirectlyAndPickTheirPoints) {
  for (const Shape& shape : kShapes) {
    SCOPED_TRACE(shape.file);
    {
      XSession session;
      ASSERT_TRUE(Ok(e2e::ConnectWhenServerAccepts(session)));
      ChildOptions options{.program = TARNEL_BINARY, .args = {"--print-config", shape.file}, .workdir = dir_};
      ASSERT_TRUE(Ok(session.Launch(options)));
      auto status = session.viewer().WaitExit(kStepTimeout);
      ASSERT_TRUE(Ok(status));
      EXPECT_EQ(*status, 0);
      EXPECT_NE(session.viewer().Output().find(shape.times), std::string::npos) << session.viewer().Output();
    }
    ViewerRun run;
    ASSERT_TRUE(Ok(run.Start(shape.file, {.workdir = dir_})));
    // Drawn once the spot (on the line, inside the candle) is lit.
    ASSERT_TRUE(Ok(run.WaitForImage(
        [&shape](const e2e::Image& image) {
          for (int dy = -4; dy <= 4; ++dy)
            for (int dx = -4; dx <= 4; ++dx)
              if (!e2e::Near(image.At(shape.x + dx, shape.y + dy), e2e::kBlack)) return true;
          return false;
        },
        "the plot drawn", kStartTimeout)));
    ASSERT_TRUE(Ok(run.session().Click(kLeftButton, shape.x, shape.y, kStepTimeout)));
    ASSERT_TRUE(Ok(run.session().viewer().WaitForLineMatching(
        [&shape](std::string_view line) { return line == shape.pick; }, kStepTimeout)));
    auto output = run.Quit();
    ASSERT_TRUE(Ok(output));
    // No message: every field read as a time.
    EXPECT_EQ(*output, std::string(shape.pick) + "\nExit OK\n");
  }
}

}  // namespace
