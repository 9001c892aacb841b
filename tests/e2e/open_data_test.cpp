// Data files opened directly: the chart they make on screen (fitted, a gap
// where a value is missing), the configuration --print-config shows giving
// the same pixels and picks, standard input and a gzip file, and the line
// for a file without numbers.
#include <X11/keysym.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "e2e_fixture.h"
#include "legend_readback.h"
#include "status_assert.h"
#include "x_session.h"

namespace {

using e2e::Box;
using e2e::ChildOptions;
using e2e::Image;
using e2e::kStartTimeout;
using e2e::kStepTimeout;
using e2e::Rgb;
using e2e::ViewerRun;
using e2e::XSession;

// The first two colours of the palette.
constexpr Rgb kFirst{0x56, 0xB4, 0xE9};
constexpr Rgb kSecond{0xE6, 0x9F, 0x00};
constexpr int kLeftButton = 1;

// t rises from 0 to 4; v has a gap at t = 2 and spans 0 to 10; w is flat
// at 5 (a missing value in another spelling at t = 3).
const char* kData = "# a series with a gap\nt;v;w\n0;0;5\n1;10;5\n2;;5\n3;0;NA\n4;10;5\n";

class OpenData : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/tarnel-open-data-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    Write("series.csv", kData);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  void Write(const std::string& name, const std::string& text) { std::ofstream(dir_ + "/" + name) << text; }

  // Runs tarnel with args to its end; its output. A run that stops before
  // the window (the command line) opens none; one on data files fails as a
  // bad configuration does, once its window stands.
  std::string RunToEnd(const std::vector<std::string>& args, int expectedStatus, bool window = false) {
    XSession session;
    EXPECT_TRUE(Ok(e2e::ConnectWhenServerAccepts(session)));
    ChildOptions options{.program = TARNEL_BINARY, .args = args, .workdir = dir_};
    EXPECT_TRUE(Ok(session.Launch(options)));
    auto status = session.viewer().WaitExit(kStepTimeout);
    EXPECT_TRUE(Ok(status));
    if (status) {
      EXPECT_EQ(*status, expectedStatus);
    }
    if (!window) {
      EXPECT_EQ(session.CreatedWindows(), 0);
    }
    return session.viewer().Output();
  }

  std::string dir_;
};

// The capture once the first colour is drawn.
korvo::Result<Image> Drawn(ViewerRun& run) {
  return run.WaitForImage([](const Image& image) { return e2e::FindColour(image, kFirst).has_value(); },
                          "the first plot drawn", kStartTimeout);
}

// Pixels of colour in column x of image.
int InColumn(const Image& image, int x, Rgb colour) {
  int count = 0;
  for (int y = 0; y < image.height; ++y) count += e2e::Near(image.At(x, y), colour);
  return count;
}

TEST_F(OpenData, FittedWithAGapWhereAValueIsMissing) {
  ViewerRun run;
  ASSERT_TRUE(Ok(run.Start("series.csv", {.workdir = dir_})));
  ASSERT_TRUE(Ok(Drawn(run)));
  // The legend, on as data files start it, shows a swatch in v's colour:
  // L hides it, so that only the plots are measured.
  ASSERT_TRUE(Ok(run.session().TapKey(XK_l)));
  auto image = run.WaitForImage(
      [](const Image& i) {
        const graph::PixelRect& swatch = e2e::LegendLayoutFor(i, {"v", "w"}).rows[0].swatch;
        return e2e::FindColour(i, kFirst) && e2e::Near(i.At(swatch.left + 1, swatch.top + 1), e2e::kBlack);
      },
      "the legend hidden", kStepTimeout);
  ASSERT_TRUE(Ok(image));
  // Fitted with a margin of 5 %: v reaches 40 and 760 across, 30 and 570 up.
  std::optional<Box> v = e2e::FindColour(*image, kFirst);
  ASSERT_TRUE(v.has_value());
  EXPECT_NEAR(v->left, 40, 4) << e2e::Describe(*v);
  EXPECT_NEAR(v->right, 760, 4) << e2e::Describe(*v);
  EXPECT_NEAR(v->top, 30, 4) << e2e::Describe(*v);
  EXPECT_NEAR(v->bottom, 570, 4) << e2e::Describe(*v);
  // t = 1 is at x 220, t = 3 at 580: between them v has no line.
  EXPECT_GT(InColumn(*image, 130, kFirst), 0);
  EXPECT_EQ(InColumn(*image, 400, kFirst), 0);
  EXPECT_GT(InColumn(*image, 670, kFirst), 0);
  // w, flat at 5, is there in the second colour; broken at t = 3.
  EXPECT_GT(InColumn(*image, 130, kSecond), 0);
  EXPECT_EQ(InColumn(*image, 670, kSecond), 0);
  auto output = run.Quit();
  ASSERT_TRUE(Ok(output));
  EXPECT_EQ(*output, "Exit OK\n");  // missing values say nothing
}

// Opening the data file and loading the configuration --print-config
// shows for it give the same window and the same pick lines.
TEST_F(OpenData, PrintedConfigurationGivesTheSamePixelsAndPicks) {
  const std::string printed = RunToEnd({"--print-config", "series.csv"}, 0);
  ASSERT_NE(printed.find("\"Separator\": \";\""), std::string::npos) << printed;
  Write("chart.json", printed);

  // Two spots on v's line, away from w: its rise to t = 1, and its rise to
  // t = 4.
  const std::vector<std::pair<int, int>> spots = {{85, 435}, {750, 60}};
  std::vector<Image> images;
  std::vector<std::string> outputs;
  for (const char* start : {"series.csv", "chart.json"}) {
    SCOPED_TRACE(start);
    ViewerRun run;
    ASSERT_TRUE(Ok(run.Start(start, {.workdir = dir_})));
    auto image = Drawn(run);
    ASSERT_TRUE(Ok(image));
    images.push_back(*image);
    for (auto [x, y] : spots) {
      ASSERT_TRUE(Ok(run.session().Click(kLeftButton, x, y, kStepTimeout)));
      ASSERT_TRUE(Ok(run.session().viewer().WaitForLineMatching(
          [](std::string_view line) { return line.starts_with("v "); }, kStepTimeout)));
      // A second pick on the same plot shows the others again.
      ASSERT_TRUE(Ok(run.session().Click(kLeftButton, x, y, kStepTimeout)));
    }
    auto output = run.Quit();
    ASSERT_TRUE(Ok(output));
    outputs.push_back(*output);
  }
  ASSERT_EQ(images.size(), 2u);
  EXPECT_TRUE(images[0].pixels == images[1].pixels) << "the windows differ";
  EXPECT_EQ(outputs[0], outputs[1]);
  EXPECT_EQ(outputs[0], "v 1\nv 1\nv 4\nv 4\nExit OK\n");
}

// Standard input ("-") and a gzip file draw what the plain file draws.
TEST_F(OpenData, StandardInputAndAGzipFile) {
  ASSERT_EQ(std::system(("gzip -c " + dir_ + "/series.csv > " + dir_ + "/series.csv.gz").c_str()), 0);
  std::optional<Image> plain;
  {
    ViewerRun run;
    ASSERT_TRUE(Ok(run.Start("series.csv", {.workdir = dir_})));
    auto image = Drawn(run);
    ASSERT_TRUE(Ok(image));
    plain = *image;
    ASSERT_TRUE(Ok(run.Quit()));
  }
  {
    SCOPED_TRACE("gzip");
    ViewerRun run;
    ASSERT_TRUE(Ok(run.Start("series.csv.gz", {.workdir = dir_})));
    auto image = Drawn(run);
    ASSERT_TRUE(Ok(image));
    EXPECT_TRUE(image->pixels == plain->pixels);
    auto output = run.Quit();
    ASSERT_TRUE(Ok(output));
    EXPECT_EQ(*output, "Exit OK\n");
  }
  {
    SCOPED_TRACE("standard input");
    XSession session;
    ASSERT_TRUE(Ok(e2e::ConnectWhenServerAccepts(session)));
    ChildOptions options{.program = "/bin/sh",
                         .args = {"-c", "exec \"$0\" - < series.csv.gz", TARNEL_BINARY},
                         .workdir = dir_};
    ASSERT_TRUE(Ok(session.Launch(options)));
    ASSERT_TRUE(Ok(session.WaitForWindow("Tarnel", kStartTimeout)));
    ASSERT_TRUE(Ok(session.WaitFrames(3, kStepTimeout)));
    korvo::Result<Image> image = korvo::Fail("no capture");
    auto deadline = std::chrono::steady_clock::now() + kStartTimeout;
    do {
      image = session.Capture();
    } while (image && !e2e::FindColour(*image, kFirst) && std::chrono::steady_clock::now() < deadline &&
             Ok(session.WaitFrames(1, kStepTimeout)));
    ASSERT_TRUE(Ok(image));
    EXPECT_TRUE(image->pixels == plain->pixels);
    ASSERT_TRUE(Ok(session.TapKey(XK_q)));
    auto status = session.viewer().WaitExit(kStepTimeout);
    ASSERT_TRUE(Ok(status));
    EXPECT_EQ(*status, 0);
    EXPECT_EQ(session.viewer().Output(), "Exit OK\n");
  }
}

TEST_F(OpenData, MessagesAndTheCommandLine) {
  Write("words.csv", "name,colour\nplum,purple\n");
  EXPECT_EQ(RunToEnd({"words.csv"}, 1, true), "words.csv: no column of numbers in the first lines\n");
  EXPECT_EQ(RunToEnd({"--print-config", "series.csv", "words.csv"}, 1),
            "words.csv: no column of numbers in the first lines\n");
  EXPECT_EQ(RunToEnd({"absent.tsv"}, 1, true), "open absent.tsv: No such file or directory\n");
  const std::string usage = std::string("Usage:  ") + TARNEL_BINARY + " graphconfig.json\n";
  EXPECT_EQ(RunToEnd({"series.csv", "chart.json"}, 1), usage);
  EXPECT_EQ(RunToEnd({"--print-config", "chart.json"}, 1), usage);
  EXPECT_EQ(RunToEnd({"--print-config"}, 1), usage);
}

}  // namespace
