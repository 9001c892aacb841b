// The entry from outside: the command line check, and the ways a run ends
// (Q held, Q tapped, the window closed), driven through a real X display.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "e2e_fixture.h"
#include "status_assert.h"
#include "x_session.h"

namespace {

using namespace std::chrono_literals;
using e2e::ChildOptions;
using e2e::XSession;

const std::string kEmptyChart = std::string(TARNEL_SOURCE_DIR) + "/tests/data/empty_chart.json";
using e2e::kStartTimeout;
using e2e::kStepTimeout;

struct UsageCase {
  const char* name;
  std::vector<std::string> args;
  std::optional<std::string> argv0;  // as invoked; the binary's path if absent
  bool with_display;
};

// Without exactly one argument the entry prints the usage line and ends
// before it touches the display: with DISPLAY unset GLFW would fail and
// say so, and with a display it would create windows.
TEST(Entry, WrongArgumentCountPrintsOnlyTheUsageLine) {
  const std::string binary = TARNEL_BINARY;
  const std::vector<UsageCase> cases = {
      {"no argument", {}, std::nullopt, true},
      {"two arguments", {kEmptyChart, kEmptyChart}, std::nullopt, true},
      {"no argument, no display", {}, std::nullopt, false},
      {"two arguments, no display", {"a.json", "b.json"}, std::nullopt, false},
      {"relative program path", {}, "./tarnel", true},
  };
  for (const UsageCase& c : cases) {
    SCOPED_TRACE(c.name);
    XSession session;
    ASSERT_TRUE(Ok(e2e::ConnectWhenServerAccepts(session)));
    ChildOptions options{.program = binary,
                         .args = c.args,
                         .argv0 = c.argv0,
                         .workdir = std::filesystem::path(binary).parent_path()};
    if (!c.with_display) options.env["DISPLAY"] = std::nullopt;
    ASSERT_TRUE(Ok(session.Launch(options)));

    auto status = session.viewer().WaitExit(kStepTimeout);
    ASSERT_TRUE(Ok(status));
    EXPECT_EQ(*status, 1);
    EXPECT_EQ(session.viewer().Output(), "Usage:  " + c.argv0.value_or(binary) + " graphconfig.json\n");
    EXPECT_EQ(session.viewer().Errors(), "");
    EXPECT_EQ(session.CreatedWindows(), 0);
  }
}

// --help, -h and --version answer without a display and without a window,
// with status 0.
TEST(Entry, HelpAndVersionAnswerWithStatusZero) {
  const std::string binary = TARNEL_BINARY;
  struct OptionCase {
    const char* option;
    std::string first_line;
  };
  const std::vector<OptionCase> cases = {
      {"--help", "Usage:  " + binary + " graphconfig.json"},
      {"-h", "Usage:  " + binary + " graphconfig.json"},
      {"--version", std::string("tarnel ") + TARNEL_VERSION},
  };
  for (const OptionCase& c : cases) {
    SCOPED_TRACE(c.option);
    XSession session;
    ASSERT_TRUE(Ok(e2e::ConnectWhenServerAccepts(session)));
    ChildOptions options{.program = binary, .args = {c.option}};
    options.env["DISPLAY"] = std::nullopt;
    ASSERT_TRUE(Ok(session.Launch(options)));
    auto status = session.viewer().WaitExit(kStepTimeout);
    ASSERT_TRUE(Ok(status));
    EXPECT_EQ(*status, 0);
    const std::string output = session.viewer().Output();
    EXPECT_EQ(output.substr(0, output.find('\n')), c.first_line);
    EXPECT_EQ(session.CreatedWindows(), 0);
    if (std::string(c.option) == "--version") {
      EXPECT_EQ(output, c.first_line + "\n");
    } else {
      EXPECT_NE(output.find("\n  F  "), std::string::npos) << output;
      EXPECT_NE(output.find("\n  Left click (without moving)  pick the point under the cursor\n"), std::string::npos)
          << output;
    }
  }
}

// A chart that cannot be read or decoded ends the run after its error
// line, with status 1 and without "Exit OK".
TEST(Entry, UnusableChartEndsWithItsErrorAndStatusOne) {
  const std::string data = std::string(TARNEL_SOURCE_DIR) + "/tests/data";
  for (const std::string& chart : {data + "/no_such_chart.json", data + "/undecodable_chart.json", data}) {
    SCOPED_TRACE(chart);
    XSession session;
    ASSERT_TRUE(Ok(session.Launch({.program = TARNEL_BINARY, .args = {chart}})));
    auto status = session.viewer().WaitExit(kStartTimeout);
    ASSERT_TRUE(Ok(status));
    EXPECT_EQ(*status, 1);
    std::string output = session.viewer().Output();
    EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 1) << output;
    EXPECT_NE(output.find(chart), std::string::npos) << output;
    EXPECT_EQ(output.find("Exit OK"), std::string::npos) << output;
  }
}

// Without a display the run ends with the display's failure line alone and
// status 1, whatever the chart: the configuration and its CSV files, read
// beside the start, hold back their errors and messages until a window
// stands, and none ever does.
TEST(Entry, WithoutADisplayOnlyTheDisplayLineAndStatusOne) {
  char pattern[] = "/tmp/tarnel-entry-e2e-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string dir = pattern;
  std::ofstream(dir + "/bad.csv") << "bad,0\n1,2\n";
  std::ofstream(dir + "/chart.json")
      << R"({"CSVSources": [{"Filename": ")" << dir << R"(/bad.csv", "ColumnNames": ["x", "y"]},
                            {"Filename": ")" << dir << R"(/missing.csv", "ColumnNames": ["z"]}]})";
  const std::string data = std::string(TARNEL_SOURCE_DIR) + "/tests/data";
  for (const std::string& chart : {kEmptyChart, data + "/no_such_chart.json", data + "/undecodable_chart.json",
                                   dir + "/chart.json"}) {
    SCOPED_TRACE(chart);
    XSession session;
    ChildOptions options{.program = TARNEL_BINARY, .args = {chart}};
    options.env["DISPLAY"] = std::nullopt;
    ASSERT_TRUE(Ok(session.Launch(options)));
    auto status = session.viewer().WaitExit(kStartTimeout);
    ASSERT_TRUE(Ok(status));
    EXPECT_EQ(*status, 1);
    EXPECT_EQ(session.viewer().Output(), "Cannot start GLFW: X11: The DISPLAY environment variable is missing\n");
  }
  std::filesystem::remove_all(dir);
}

// A display number that no X server here serves: no lock file, no socket.
int FreeDisplayNumber() {
  for (int number = 97;; ++number) {
    const std::string n = std::to_string(number);
    if (!std::filesystem::exists("/tmp/.X" + n + "-lock") && !std::filesystem::exists("/tmp/.X11-unix/X" + n))
      return number;
  }
}

// A start that fails says why in GLFW's own words, on one line whatever
// DISPLAY holds, with status 1 (a missing DISPLAY is the case above).
TEST(Entry, AFailedStartNamesItsCause) {
  const std::string display = ":" + std::to_string(FreeDisplayNumber());
  struct DisplayCase {
    std::string display;
    std::string line;
  };
  const std::vector<DisplayCase> cases = {
      {display, "Cannot start GLFW: X11: Failed to open display " + display},
      {display + "\n\x1b[2J", "Cannot start GLFW: X11: Failed to open display " + display + "\\n\\x1b[2J"},
  };
  for (const DisplayCase& c : cases) {
    SCOPED_TRACE(c.line);
    XSession session;
    ChildOptions options{.program = TARNEL_BINARY, .args = {kEmptyChart}};
    options.env["DISPLAY"] = c.display;
    ASSERT_TRUE(Ok(session.Launch(options)));
    auto status = session.viewer().WaitExit(kStartTimeout);
    ASSERT_TRUE(Ok(status));
    EXPECT_EQ(*status, 1);
    EXPECT_EQ(session.viewer().Output(), c.line + "\n");
  }
}

// A viewer on the empty chart, its window found and drawing.
class EntryRun : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Ok(e2e::ConnectWhenServerAccepts(session_)));
    ASSERT_TRUE(Ok(session_.Launch({.program = TARNEL_BINARY, .args = {kEmptyChart}})));
    ASSERT_TRUE(Ok(session_.WaitForWindow("Tarnel", kStartTimeout)));
    ASSERT_TRUE(Ok(session_.WaitFrames(3, kStepTimeout)));
  }

  // The run ends with "Exit OK" as its last line and status 0.
  void ExpectExitOk() {
    ASSERT_TRUE(Ok(session_.viewer().WaitForLine("Exit OK", kStepTimeout)));
    auto status = session_.viewer().WaitExit(kStepTimeout);
    ASSERT_TRUE(Ok(status));
    EXPECT_EQ(*status, 0);
    std::string output = session_.viewer().Output();
    EXPECT_TRUE(output.ends_with("Exit OK\n")) << output;
  }

  XSession session_;
};

TEST_F(EntryRun, PressingQEndsTheRun) {
  ASSERT_TRUE(Ok(session_.PressKey(XK_q)));
  ExpectExitOk();
  ASSERT_TRUE(Ok(session_.ReleaseKey(XK_q)));
}

// Press and release in one flush usually reach the viewer in the same
// event poll; sticky keys keep the press visible to the loop's check.
TEST_F(EntryRun, TappingQEndsTheRun) {
  ASSERT_TRUE(Ok(session_.TapKey(XK_q)));
  ExpectExitOk();
}

TEST_F(EntryRun, CloseRequestEndsTheRun) {
  ASSERT_TRUE(Ok(session_.RequestClose()));
  ExpectExitOk();
}

// Other keys do not end the run: the viewer keeps drawing after them.
TEST_F(EntryRun, OtherKeysDoNotEndTheRun) {
  for (e2e::KeySymbol key : {XK_w, XK_a, XK_Escape, XK_Up, XK_KP_1}) {
    ASSERT_TRUE(Ok(session_.HoldKey(key, 3, kStepTimeout)));
  }
  ASSERT_TRUE(Ok(session_.WaitFrames(3, kStepTimeout)));
  EXPECT_TRUE(session_.viewer().Running());
  EXPECT_EQ(session_.viewer().Output(), "");
}

}  // namespace
