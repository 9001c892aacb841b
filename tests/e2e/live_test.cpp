// Live data in the real viewer: a followed file that a writer appends to in
// steps (whole lines, a line split across two writes, a burst of 10,000
// lines) shows its new points, which picks name by their index; truncation
// and rotation read the file anew; R after an edit of the configuration
// shows the new plots in the same view and keeps an isolation; a broken
// configuration on R keeps the chart and prints its error; with View.Fit
// the view follows the data until the user moves it, and without it F fits
// once and the view stays. A followed gzip file
// adds the lines of the members appended to it, and one that changes
// between text and gzip data is read anew. A burst of tens of MB is taken
// while clicks and Q are answered within half a second.
//
// Charts are written into a fresh folder per test. On a fresh view chart
// (x, y) lands at window pixel ((x + 1) / 2 * 800, (1 - y) / 2 * 600);
// scatter squares of size 0.02 are 16 x 12 pixels.
#include <fcntl.h>
#include <unistd.h>

#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "e2e_fixture.h"
#include "gzip_member.h"
#include "status_assert.h"

namespace {

using e2e::Box;
using e2e::kLeftButton;
using e2e::kStepTimeout;
using e2e::Rgb;
using namespace std::chrono_literals;

constexpr Rgb kGreen{0, 255, 0};
constexpr Rgb kBlue{0, 0, 255};
constexpr Rgb kRed{255, 0, 0};
constexpr Rgb kCyan{0, 255, 255};

// One green scatter plot "live" over the followed file points.csv.
constexpr char kFollowedChart[] = R"({
  "CSVSources": [{"Filename": "points.csv", "ColumnNames": ["x", "y"], "Follow": true}],
  "ConstSources": [{"Name": "one", "Value": 1}, {"Name": "size", "Value": 0.02}],
  "Plots": [{"Name": "live", "Style": "Scatter", "X": "x", "Y": "y", "S": "size", "G": "one"}]
})";

class Live : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/tarnel-live-e2e-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string Path(const std::string& name) const { return dir_ + "/" + name; }

  // Replaces the file's content in one write (truncating it first).
  void Write(const std::string& name, const std::string& text) {
    const int file = open(Path(name).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(file, 0);
    ASSERT_EQ(write(file, text.data(), text.size()), ssize_t(text.size()));
    close(file);
  }
  // Appends in one write, as a logger does.
  void Append(const std::string& name, const std::string& text) {
    const int file = open(Path(name).c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    ASSERT_GE(file, 0);
    ASSERT_EQ(write(file, text.data(), text.size()), ssize_t(text.size()));
    close(file);
  }

  void Start(const std::string& chart) { ASSERT_TRUE(Ok(run_.Start(chart, {.workdir = dir_}))); }

  void ExpectPixel(int x, int y, Rgb colour) {
    EXPECT_TRUE(Ok(run_.session().WaitForPixel(x, y, [&](Rgb pixel) { return e2e::Near(pixel, colour); },
                                               kStepTimeout)))
        << "at (" << x << ", " << y << ")";
  }

  void Pick(int x, int y, const std::string& line) {
    ASSERT_TRUE(Ok(run_.session().Click(kLeftButton, x, y, kStepTimeout)));
    ASSERT_TRUE(Ok(run_.session().viewer().WaitForLine(line, kStepTimeout)));
  }

  std::string dir_;
  e2e::ViewerRun run_;
};

TEST_F(Live, AppendedLinesAppearAndPickByTheirIndex) {
  ASSERT_NO_FATAL_FAILURE(Write("chart.json", kFollowedChart));
  ASSERT_NO_FATAL_FAILURE(Write("points.csv", "0.5,0.5\n"));
  ASSERT_NO_FATAL_FAILURE(Start("chart.json"));
  ExpectPixel(600, 150, kGreen);

  // Whole lines.
  ASSERT_NO_FATAL_FAILURE(Append("points.csv", "-0.5,-0.25\n"));
  ExpectPixel(200, 375, kGreen);

  // A line in two writes: read as one line once its line feed is there,
  // never as the point (-0.5, 0) of its first half.
  ASSERT_NO_FATAL_FAILURE(Append("points.csv", "-0.5,"));
  ASSERT_TRUE(Ok(run_.session().WaitFrames(2, kStepTimeout)));
  ASSERT_NO_FATAL_FAILURE(Append("points.csv", "0.5\n"));
  ExpectPixel(200, 150, kGreen);
  EXPECT_TRUE(Ok(run_.session().Pixel(200, 300)));
  EXPECT_TRUE(e2e::Near(*run_.session().Pixel(200, 300), e2e::kBlack));

  // A burst of 10,000 lines in one write along y -0.5 from x 0 to 0.4999,
  // then one more point of its own.
  std::string burst;
  for (int i = 0; i < 10000; ++i) burst += std::to_string(i * 0.00005) + ",-0.5\n";
  ASSERT_NO_FATAL_FAILURE(Append("points.csv", burst));
  ExpectPixel(400, 450, kGreen);
  ExpectPixel(599, 450, kGreen);
  ASSERT_NO_FATAL_FAILURE(Append("points.csv", "0.75,-0.75\n"));
  ExpectPixel(700, 525, kGreen);
  // Points 0 to 2, the burst as 3 to 10002, and this one as 10003.
  ASSERT_NO_FATAL_FAILURE(Pick(700, 526, "live 10003"));
  ASSERT_NO_FATAL_FAILURE(Pick(200, 151, "live 2"));

  auto output = run_.Quit();
  ASSERT_TRUE(Ok(output));
  EXPECT_EQ(*output, "live 10003\nlive 2\nExit OK\n");
}

// A writer that appends in quick small steps costs a few frames, not one
// per write; its last step is drawn, and then the viewer sleeps again.
TEST_F(Live, QuickStepsShareFramesAndTheLastIsDrawn) {
  ASSERT_NO_FATAL_FAILURE(Write("chart.json", kFollowedChart));
  ASSERT_NO_FATAL_FAILURE(Write("points.csv", "0.5,0.5\n"));
  ASSERT_NO_FATAL_FAILURE(Start("chart.json"));
  ExpectPixel(600, 150, kGreen);
  e2e::XSession& session = run_.session();

  // 40 points along y -0.5 from x -0.8 to 0.76, one write each, 2 ms apart,
  // on a thread of their own while the frames are counted.
  constexpr int kSteps = 40;
  std::chrono::steady_clock::duration writing{};
  std::thread writer;
  auto frames = session.CountFramesDuring(1500ms, [&]() -> korvo::Status {
    writer = std::thread([&] {
      const auto start = std::chrono::steady_clock::now();
      for (int i = 0; i < kSteps; ++i) {
        Append("points.csv", std::to_string(-0.8 + 0.04 * i) + ",-0.5\n");
        std::this_thread::sleep_for(2ms);
      }
      writing = std::chrono::steady_clock::now() - start;
    });
    return {};
  });
  writer.join();
  ASSERT_TRUE(Ok(frames));
  // Followed data is drawn at most once per 50 ms, once more for the steps
  // that came during the last of them, and a frame of the window's own
  // (a late repaint) may fall in too; one frame per write would be 40.
  EXPECT_LE(*frames, writing / 50ms + 3) << "over " << writing / 1ms << " ms of writing";
  ExpectPixel(704, 450, kGreen);  // the last point, (0.76, -0.5)
  auto after = session.CountFramesDuring(500ms);
  ASSERT_TRUE(Ok(after));
  EXPECT_EQ(*after, 0);
  ASSERT_NO_FATAL_FAILURE(Pick(704, 451, "live 40"));
}

// A file cut short, or a new file under its name, is read from its start:
// the old points go, the new file's come, with its own line numbers.
TEST_F(Live, TruncationAndRotationReadTheFileAnew) {
  ASSERT_NO_FATAL_FAILURE(Write("chart.json", kFollowedChart));
  ASSERT_NO_FATAL_FAILURE(Write("points.csv", "0.5,0.5\n0.5,-0.5\n"));
  ASSERT_NO_FATAL_FAILURE(Start("chart.json"));
  ExpectPixel(600, 150, kGreen);
  ExpectPixel(600, 450, kGreen);

  ASSERT_NO_FATAL_FAILURE(Write("points.csv", "-0.5,0.5\n"));
  ExpectPixel(200, 150, kGreen);
  ExpectPixel(600, 150, e2e::kBlack);
  ExpectPixel(600, 450, e2e::kBlack);

  // Rotation: the file moves away (and still grows there); a new one takes
  // its name.
  ASSERT_EQ(std::rename(Path("points.csv").c_str(), Path("points.csv.1").c_str()), 0);
  ASSERT_NO_FATAL_FAILURE(Append("points.csv.1", "0,0\n"));
  ASSERT_NO_FATAL_FAILURE(Write("points.csv", "bad\n-0.5,-0.5\n"));
  ExpectPixel(200, 450, kGreen);
  ExpectPixel(200, 150, e2e::kBlack);
  ASSERT_TRUE(Ok(run_.session().viewer().WaitForLine("Parse line 1 col 0 as float failed", kStepTimeout)));
  ASSERT_NO_FATAL_FAILURE(Pick(200, 451, "live 1"));
  ASSERT_TRUE(Ok(run_.Quit()));
}

// R reads the edited configuration: a new plot shows in the view as it was
// (zoomed by one wheel step), an isolation stays, and a configuration that
// no longer decodes prints its error and leaves the chart as it is.
TEST_F(Live, ReloadShowsTheNewPlotsInTheSameViewAndKeepsTheIsolation) {
  const std::string before = R"({
    "CSVSources": [{"Filename": "points.csv", "ColumnNames": ["x", "y"]}],
    "ConstSources": [{"Name": "one", "Value": 1}, {"Name": "size", "Value": 0.02},
                     {"Name": "left", "Value": -0.5}],
    "Plots": [{"Name": "green", "Style": "Scatter", "X": "x", "Y": "y", "S": "size", "G": "one"},
              {"Name": "blue", "Style": "Scatter", "X": "left", "Y": "y", "S": "size", "B": "one"}]
  })";
  std::string after = before;
  after.replace(after.rfind(']'), 1,
                R"(, {"Name": "red", "Style": "Scatter", "X": "left", "Y": "low", "S": "size", "R": "one"}])");
  after.replace(after.find("{\"Name\": \"left\""), 0, R"({"Name": "low", "Value": -0.5}, )");
  ASSERT_NO_FATAL_FAILURE(Write("chart.json", before));
  ASSERT_NO_FATAL_FAILURE(Write("points.csv", "0.5,0.5\n"));
  ASSERT_NO_FATAL_FAILURE(Start("chart.json"));
  ExpectPixel(600, 150, kGreen);
  ExpectPixel(200, 150, kBlue);

  // One wheel step up scales by 1.1 about the centre: (0.5, 0.5) lands at
  // (620, 135), (-0.5, 0.5) at (180, 135), (-0.5, -0.5) at (180, 465).
  ASSERT_TRUE(Ok(run_.session().Scroll(1)));
  ExpectPixel(620, 135, kGreen);
  ASSERT_NO_FATAL_FAILURE(Write("chart.json", after));
  ASSERT_TRUE(Ok(run_.session().TapKey(XK_r)));
  ExpectPixel(180, 465, kRed);
  ExpectPixel(620, 135, kGreen);
  ExpectPixel(180, 135, kBlue);

  // Isolated, green stays alone through a reload; the others stay hidden,
  // the new red one too. A second pick shows them all again.
  ASSERT_NO_FATAL_FAILURE(Pick(620, 136, "green 0"));
  ExpectPixel(180, 135, e2e::kBlack);
  ASSERT_TRUE(Ok(run_.session().TapKey(XK_r)));
  ASSERT_TRUE(Ok(run_.session().WaitFrames(3, kStepTimeout)));
  ExpectPixel(620, 135, kGreen);
  ExpectPixel(180, 135, e2e::kBlack);
  ExpectPixel(180, 465, e2e::kBlack);
  ASSERT_NO_FATAL_FAILURE(Pick(620, 136, "green 0"));
  ExpectPixel(180, 135, kBlue);
  ExpectPixel(180, 465, kRed);

  ASSERT_NO_FATAL_FAILURE(Write("chart.json", "{\"Plots\": ["));
  ASSERT_TRUE(Ok(run_.session().TapKey(XK_r)));
  auto error = run_.session().viewer().WaitForLineMatching(
      [](std::string_view line) { return line.starts_with("chart.json: parse error at line 1, column 12"); },
      kStepTimeout);
  ASSERT_TRUE(Ok(error));
  ASSERT_TRUE(Ok(run_.session().WaitFrames(3, kStepTimeout)));
  ExpectPixel(620, 135, kGreen);
  ExpectPixel(180, 465, kRed);
  auto output = run_.Quit();
  ASSERT_TRUE(Ok(output));
  EXPECT_EQ(*output, "green 0\ngreen 0\n" + *error + "\nExit OK\n");
}

// With View.Fit the view is fitted again as followed data arrives, until
// the user moves it; F fits it and the following goes on. The line runs
// from (0, 0) over the points appended; fitted, it spans columns 40 to 759
// and rows 30 to 569.
TEST_F(Live, AFittedViewFollowsTheDataUntilTheUserMovesIt) {
  ASSERT_NO_FATAL_FAILURE(Write("chart.json", R"({
    "View": {"Fit": true},
    "CSVSources": [{"Filename": "points.csv", "ColumnNames": ["x", "y"]}],
    "Follow": true,
    "ConstSources": [{"Name": "one", "Value": 1}],
    "Plots": [{"Name": "line", "Style": "Line", "X": "x", "Y": "y", "G": "one", "B": "one"}]
  })"));
  ASSERT_NO_FATAL_FAILURE(Write("points.csv", "0,0\n1,1\n"));
  ASSERT_NO_FATAL_FAILURE(Start("chart.json"));
  auto fitted = [](const Box& b) {
    return std::abs(b.left - 40) <= 1 && std::abs(b.right - 759) <= 1 && std::abs(b.top - 30) <= 1 &&
           std::abs(b.bottom - 569) <= 1;
  };
  ASSERT_TRUE(Ok(run_.WaitForBox(kCyan, fitted, kStepTimeout)));

  // (2, 3) widens both ranges: (1, 1) now lies halfway across, a third up.
  ASSERT_NO_FATAL_FAILURE(Append("points.csv", "2,3\n"));
  ExpectPixel(400, 389, kCyan);
  ASSERT_TRUE(Ok(run_.WaitForBox(kCyan, fitted, kStepTimeout)));

  // Moved by the user, the view stays where it was put.
  ASSERT_TRUE(Ok(run_.session().HoldKey(XK_d, 3, kStepTimeout)));
  // The sticky release still moves the view once.
  ASSERT_TRUE(Ok(run_.session().WaitFrames(3, kStepTimeout)));
  auto moved = run_.BoxNow(kCyan);
  ASSERT_TRUE(Ok(moved));
  ASSERT_NO_FATAL_FAILURE(Append("points.csv", "4,3\n"));
  auto grown = run_.WaitForBox(kCyan, [&](const Box& b) { return b.right > moved->right; }, kStepTimeout);
  ASSERT_TRUE(Ok(grown));
  EXPECT_EQ(grown->left, moved->left);

  // F fits, and the view follows again.
  ASSERT_TRUE(Ok(run_.session().TapKey(XK_f)));
  ASSERT_TRUE(Ok(run_.WaitForBox(kCyan, fitted, kStepTimeout)));
  ASSERT_NO_FATAL_FAILURE(Append("points.csv", "8,-3\n"));
  // (4, 3) of 0..8 and -3..3: column 40 + 719 / 2, row 30.
  ExpectPixel(400, 30, kCyan);
  ASSERT_TRUE(Ok(run_.WaitForBox(kCyan, fitted, kStepTimeout)));
  ASSERT_TRUE(Ok(run_.Quit()));
}

// Without View.Fit, F fits the view once: a point appended far out after it
// leaves the view as F put it. The line from (0, 0) to (1, 1) spans columns
// 40 to 759 and rows 30 to 569 fitted; its new segment from (1, 1) to
// (10, 1) runs out of the window at the right.
TEST_F(Live, FWithoutViewFitFitsOnceAndTheViewStays) {
  ASSERT_NO_FATAL_FAILURE(Write("chart.json", R"({
    "CSVSources": [{"Filename": "points.csv", "ColumnNames": ["x", "y"], "Follow": true}],
    "ConstSources": [{"Name": "one", "Value": 1}],
    "Plots": [{"Name": "line", "Style": "Line", "X": "x", "Y": "y", "G": "one", "B": "one"}]
  })"));
  ASSERT_NO_FATAL_FAILURE(Write("points.csv", "0,0\n1,1\n"));
  ASSERT_NO_FATAL_FAILURE(Start("chart.json"));
  auto near = [](int got, int want) { return std::abs(got - want) <= 1; };
  // The followed file is read once the window shows the chart: F waits for
  // its line, from the centre up to the top right corner.
  auto shown = [&](const Box& b) { return near(b.left, 400) && b.right == 799; };
  ASSERT_TRUE(Ok(run_.WaitForBox(kCyan, shown, kStepTimeout)));
  ASSERT_TRUE(Ok(run_.session().TapKey(XK_f)));
  auto fittedFrom = [&](const Box& b) { return near(b.left, 40) && near(b.top, 30) && near(b.bottom, 569); };
  ASSERT_TRUE(Ok(run_.WaitForBox(kCyan, [&](const Box& b) { return fittedFrom(b) && near(b.right, 759); },
                                 kStepTimeout)));

  // Refitted, the line would end at column 759 again.
  ASSERT_NO_FATAL_FAILURE(Append("points.csv", "10,1\n"));
  EXPECT_TRUE(Ok(run_.WaitForBox(kCyan, [&](const Box& b) { return fittedFrom(b) && b.right == 799; },
                                 kStepTimeout)));
  ASSERT_TRUE(Ok(run_.Quit()));
}

// Gzip members appended one by one add their points, also a member that
// comes in two writes; the file rewritten as text and then as gzip data
// again is read anew each time. Every point is picked by its index, and
// no byte is ever read as text (no parse message).
TEST_F(Live, AFollowedGzipFileAddsTheMembersAppended) {
  ASSERT_NO_FATAL_FAILURE(Write("chart.json", kFollowedChart));
  ASSERT_NO_FATAL_FAILURE(Write("points.csv", gziptest::Member("0.5,0.5\n")));
  ASSERT_NO_FATAL_FAILURE(Start("chart.json"));
  ExpectPixel(600, 150, kGreen);

  ASSERT_NO_FATAL_FAILURE(Append("points.csv", gziptest::Member("-0.5,-0.25\n")));
  ExpectPixel(200, 375, kGreen);
  // A line that runs on into the next member.
  ASSERT_NO_FATAL_FAILURE(Append("points.csv", gziptest::Member("0.5,")));
  ASSERT_NO_FATAL_FAILURE(Append("points.csv", gziptest::Member("-0.5\n")));
  ExpectPixel(600, 450, kGreen);
  // A member in two writes.
  const std::string split = gziptest::Member("-0.5,0.5\n0,0\n");
  ASSERT_NO_FATAL_FAILURE(Append("points.csv", split.substr(0, split.size() / 2)));
  ASSERT_TRUE(Ok(run_.session().WaitFrames(2, kStepTimeout)));
  ASSERT_NO_FATAL_FAILURE(Append("points.csv", split.substr(split.size() / 2)));
  ExpectPixel(200, 150, kGreen);
  ExpectPixel(400, 300, kGreen);
  ASSERT_NO_FATAL_FAILURE(Pick(600, 451, "live 2"));
  ASSERT_NO_FATAL_FAILURE(Pick(400, 301, "live 4"));

  // Text, then gzip data again: the old points go each time.
  ASSERT_NO_FATAL_FAILURE(Write("points.csv", "-0.75,0.75\n0.75,0.75\n"));
  ExpectPixel(700, 75, kGreen);
  ExpectPixel(600, 150, e2e::kBlack);
  ASSERT_NO_FATAL_FAILURE(Write("points.csv", gziptest::Member("0.75,-0.75\n")));
  ExpectPixel(700, 525, kGreen);
  ExpectPixel(700, 75, e2e::kBlack);
  ASSERT_NO_FATAL_FAILURE(Append("points.csv", gziptest::Member("-0.75,-0.75\n")));
  ExpectPixel(100, 525, kGreen);
  ASSERT_NO_FATAL_FAILURE(Pick(100, 526, "live 1"));
  auto output = run_.Quit();
  ASSERT_TRUE(Ok(output));
  EXPECT_EQ(*output, "live 2\nlive 4\nlive 1\nExit OK\n");
}

// A burst of about 30 MB (1,500,000 lines) appended to the followed file
// as `cat` does: while it is taken, clicks on the first point are answered
// (before the burst's end is drawn); the burst's last line arrives with the
// index it has in the file (no line lost); and Q during a second burst ends
// the run. How soon they are answered depends on the machine's load, so it
// is measured by the follow benchmark's burst (bench/README.md), not here.
// Its points lie in the lower two thirds of the window, its last one at
// (-0.75, 0.75).
TEST_F(Live, ClicksAndQAreAnsweredWhileABurstIsTaken) {
  ASSERT_NO_FATAL_FAILURE(Write("chart.json", kFollowedChart));
  ASSERT_NO_FATAL_FAILURE(Write("points.csv", "0.75,0.75\n"));
  constexpr int kLines = 1500000;
  std::string burst;
  burst.reserve(size_t(kLines) * 20);
  for (int i = 0; i < kLines - 1; ++i) {
    const unsigned mix = unsigned(i) * 2654435761u;
    burst += std::to_string(double(mix % 18000) / 10000 - 0.9) + "," +
             std::to_string(double((mix >> 16) % 13000) / 10000 - 0.9) + "\n";
  }
  burst += "-0.75,0.75\n";
  ASSERT_NO_FATAL_FAILURE(Start("chart.json"));
  ExpectPixel(700, 75, kGreen);
  e2e::XSession& session = run_.session();
  ASSERT_TRUE(Ok(session.MovePointer(700, 76)));
  ASSERT_TRUE(Ok(session.WaitFrames(3, kStepTimeout)));

  // Copies the burst in writes of 128 KiB.
  auto copy = [this, &burst] {
    const int file = open(Path("points.csv").c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    for (size_t at = 0; file >= 0 && at < burst.size();) {
      const ssize_t wrote = write(file, burst.data() + at, std::min<size_t>(128 << 10, burst.size() - at));
      if (wrote <= 0) break;
      at += size_t(wrote);
    }
    if (file >= 0) close(file);
  };
  std::thread writer(copy);
  int clicks = 0, clicksDuringTheBurst = 0;
  for (bool shown = false; !shown; ++clicks) {
    ASSERT_LT(clicks, 100) << "the burst's last point is not shown";
    // Held over three frames, so that the viewer sees the press before the
    // release.
    ASSERT_TRUE(Ok(session.PressButton(kLeftButton)));
    ASSERT_TRUE(Ok(session.WaitFrames(3, kStepTimeout)));
    ASSERT_TRUE(Ok(session.ReleaseButton(kLeftButton)));
    ASSERT_TRUE(Ok(session.viewer().WaitForLine("live 0", kStepTimeout))) << "click " << clicks;
    // Answered before the burst's end was drawn: during the burst.
    auto last = session.Pixel(100, 75);
    ASSERT_TRUE(Ok(last));
    shown = e2e::Near(*last, kGreen);
    clicksDuringTheBurst += shown ? 0 : 1;
  }
  writer.join();
  EXPECT_GE(clicksDuringTheBurst, 1);
  // The initial point is 0, the burst's lines 1 to kLines.
  ASSERT_NO_FATAL_FAILURE(Pick(100, 76, "live " + std::to_string(kLines)));

  // Written again: Q once it is written, while the viewer takes it.
  copy();
  ASSERT_TRUE(Ok(session.TapKey(XK_q)));
  auto status = session.viewer().WaitExit(kStepTimeout);
  ASSERT_TRUE(Ok(status));
  EXPECT_EQ(*status, 0);
}

}  // namespace
