// Soak run: the viewer on a chart of 100,000 points in all three styles
// (60,000 scatter squares, a line of 30,000 vertices, 10,000 candles) takes
// a long stream of random but valid input (movement and zoom keys held and
// released, turns and their undoing, wheel steps, left and right drags with
// and without Left Control, clicks), paced by its frames. It must stay alive
// throughout, report no GL error, keep its resident memory flat once it has
// settled, and end with "Exit OK". The random source has a fixed seed, so
// every run sends the same input.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "e2e_fixture.h"
#include "status_assert.h"

namespace {

using e2e::kStepTimeout;

constexpr int kScatterPoints = 60000;
constexpr int kLineVertices = 30000;
constexpr int kCandles = 10000;
constexpr int kActions = 1000;
// Memory is measured from here on: the chart is loaded and the first
// frames of every kind of input have been drawn.
constexpr int kSettledAction = 100;
constexpr double kAllowedGrowth = 0.05;

// Writes the three CSV files and the chart naming them into dir; returns the
// chart's path.
std::string WriteChart(const std::string& dir) {
  std::mt19937 random(7);
  std::uniform_real_distribution<float> unit(0, 1);
  {
    std::ofstream scatter(dir + "/scatter.csv");
    for (int i = 0; i < kScatterPoints; ++i)
      scatter << unit(random) * 2 - 1 << ',' << unit(random) * 2 - 1 << ',' << 0.002f + 0.006f * unit(random) << ','
              << unit(random) << ',' << unit(random) << ',' << unit(random) << '\n';
  }
  {
    std::ofstream line(dir + "/line.csv");
    for (int i = 0; i < kLineVertices; ++i) {
      float x = -1 + 2.0f * i / kLineVertices;
      line << x << ',' << 0.5f * std::sin(x * 40) << '\n';
    }
  }
  {
    std::ofstream candle(dir + "/candle.csv");
    float price = 0;
    for (int i = 0; i < kCandles; ++i) {
      float open = price;
      price += (unit(random) - 0.5f) * 0.05f;
      float low = std::min(open, price) - 0.02f * unit(random);
      float high = std::max(open, price) + 0.02f * unit(random);
      candle << -1 + 2.0f * i / kCandles << ',' << open << ',' << price << ',' << low << ',' << high << ",0.00015\n";
    }
  }
  std::string chart = dir + "/chart.json";
  std::ofstream(chart) << R"({"CSVSources": [
    {"Filename": ")" << dir << R"(/scatter.csv", "ColumnNames": ["sx", "sy", "ss", "sr", "sg", "sb"]},
    {"Filename": ")" << dir << R"(/line.csv", "ColumnNames": ["lx", "ly"]},
    {"Filename": ")" << dir << R"(/candle.csv", "ColumnNames": ["cx", "co", "cc", "cl", "ch", "cw"]}],
  "ConstSources": [{"Name": "one", "Value": 1}],
  "Plots": [
    {"Name": "cloud", "Style": "Scatter", "X": "sx", "Y": "sy", "S": "ss", "R": "sr", "G": "sg", "B": "sb", "A": "one"},
    {"Name": "wave", "Style": "Line", "X": "lx", "Y": "ly", "R": "one", "G": "one", "A": "one"},
    {"Name": "prices", "Style": "Candle", "X": "cx", "Y": "co", "CY": "cc", "MinY": "cl", "MaxY": "ch", "S": "cw",
     "G": "one", "A": "one"}]})";
  return chart;
}

// Random input actions. Each sends its events at once or across a few
// frames; the caller waits one frame after each. Picks and exact view
// changes are the business of other tests: here only the stream matters,
// so most actions take one or two frames.
class RandomInput {
 public:
  explicit RandomInput(e2e::XSession& session) : session_(session), random_(20240611) {}

  korvo::Status Next() {
    switch (Pick(12)) {
      case 0:
      case 1: return HoldKey();
      case 2:
      case 3: return TapKey();
      case 4:
      case 5: return Wheel();
      case 6: return Drag(e2e::kLeftButton, false);
      case 7: return Drag(e2e::kRightButton, false);
      case 8: return Drag(e2e::kRightButton, true);
      case 9:
      case 10: return QuickClick();
      default: return Click();
    }
  }

  int events() const { return events_; }

 private:
  static constexpr e2e::KeySymbol kKeys[] = {XK_w, XK_s, XK_a, XK_d, XK_Up, XK_Down, XK_Left, XK_Right, XK_KP_1};

  int Pick(int count) { return std::uniform_int_distribution<int>(0, count - 1)(random_); }
  int X() { return 20 + Pick(760); }
  int Y() { return 20 + Pick(560); }
  e2e::KeySymbol Key() { return kKeys[Pick(std::size(kKeys))]; }

  // A key held across one to three frames.
  korvo::Status HoldKey() {
    events_ += 2;
    return session_.HoldKey(Key(), 1 + Pick(3), kStepTimeout);
  }

  // Press and release in one flush: the viewer sees the press once.
  korvo::Status TapKey() {
    events_ += 2;
    return session_.TapKey(Key());
  }

  korvo::Status Wheel() {
    int steps = Pick(2) ? 1 + Pick(3) : -1 - Pick(3);
    events_ += 2 * std::abs(steps);
    return session_.Scroll(steps);
  }

  // A press, a few moves of up to a sixth of the window with a frame after
  // each, and a release; with Left Control held throughout if asked.
  korvo::Status Drag(int button, bool control) {
    int x = X(), y = Y();
    int steps = 1 + Pick(3);
    events_ += 3 + steps + (control ? 2 : 0);
    if (control) {
      if (auto pressed = session_.PressKey(XK_Control_L); !pressed) return pressed;
    }
    if (auto moved = session_.MovePointer(x, y); !moved) return moved;
    if (auto pressed = session_.PressButton(button); !pressed) return pressed;
    for (int step = 0; step < steps; ++step) {
      x = std::clamp(x + Pick(81) - 40, 0, 799);
      y = std::clamp(y + Pick(61) - 30, 0, 599);
      if (auto moved = session_.MovePointer(x, y); !moved) return moved;
      if (auto frame = session_.WaitFrames(1, kStepTimeout); !frame) return frame;
    }
    if (auto released = session_.ReleaseButton(button); !released) return released;
    if (control) return session_.ReleaseKey(XK_Control_L);
    return {};
  }

  // Press and release without a frame between them.
  korvo::Status QuickClick() {
    events_ += 3;
    if (auto moved = session_.MovePointer(X(), Y()); !moved) return moved;
    if (auto pressed = session_.PressButton(e2e::kLeftButton); !pressed) return pressed;
    return session_.ReleaseButton(e2e::kLeftButton);
  }

  // A click the viewer sees as one: press, held state and release in
  // separate frames, so it picks.
  korvo::Status Click() {
    events_ += 3;
    return session_.Click(e2e::kLeftButton, X(), Y(), kStepTimeout);
  }

  e2e::XSession& session_;
  std::mt19937 random_;
  int events_ = 0;
};

TEST(Soak, ThousandsOfInputsOnAHundredThousandPoints) {
  char pattern[] = "/tmp/tarnel-soak-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string dir = pattern;
  const std::string chart = WriteChart(dir);

  e2e::ViewerRun run;
  ASSERT_TRUE(Ok(run.Start(chart)));
  e2e::XSession& session = run.session();
  const pid_t pid = session.viewer().pid();

  RandomInput input(session);
  long settledKb = -1;
  long peakKb = -1;
  for (int action = 0; action < kActions; ++action) {
    ASSERT_TRUE(Ok(input.Next())) << "action " << action;
    ASSERT_TRUE(Ok(session.WaitFrames(1, kStepTimeout))) << "action " << action;
    ASSERT_TRUE(session.viewer().Running()) << "ended at action " << action << ": " << session.viewer().Describe();
    if (action == kSettledAction) settledKb = e2e::ProcessStatusKib(pid, "VmRSS");
    if (action > kSettledAction) peakKb = std::max(peakKb, e2e::ProcessStatusKib(pid, "VmRSS"));
  }
  const long finalKb = e2e::ProcessStatusKib(pid, "VmRSS");
  ASSERT_GT(settledKb, 0);
  std::printf("%d input events; resident memory %ld kB settled, %ld kB peak, %ld kB at the end\n", input.events(),
              settledKb, peakKb, finalKb);
  EXPECT_LT(finalKb, settledKb * (1 + kAllowedGrowth));
  EXPECT_LT(peakKb, settledKb * (1 + kAllowedGrowth));

  auto output = run.Quit();
  ASSERT_TRUE(Ok(output));
  EXPECT_EQ(output->find("OpenGL error"), std::string::npos) << *output;
  std::filesystem::remove_all(dir);
}

}  // namespace
