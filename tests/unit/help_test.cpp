// The informational options: the help text agrees with the README's
// Controls table row for row, and --help, -h and --version answer with
// status 0 while every other command line is left to the chart run.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "graph/app/help.h"

namespace {

// The rows of the README's Controls table: (input, action).
std::vector<std::pair<std::string, std::string>> ReadmeControls() {
  // The path is built from the source directory, not the working directory, so the test can be
  // started from anywhere. If the file cannot be opened, the first getline fails and no rows come
  // back.
  std::ifstream readme(std::string(TARNEL_SOURCE_DIR) + "/README.md");
  std::vector<std::pair<std::string, std::string>> rows;
  std::string line;
  bool inside = false;
  while (std::getline(readme, line)) {
    // Each "## " heading switches the section on or off, so the next one ends the table. A "### "
    // heading does not match and changes nothing.
    if (line.rfind("## ", 0) == 0) inside = line == "## Controls";
    if (!inside || line.rfind("| ", 0) != 0 || line.rfind("| Input", 0) == 0) continue;
    const size_t middle = line.find(" | ");
    // A row has to end in " |". In "| A | b |" the size is 9 and middle is 3: the input is 1
    // character from 2, the action 9 - 3 - 5 = 1 character from 6. Without the size check a
    // shorter row would wrap that unsigned length round to a huge one.
    if (middle == std::string::npos || line.size() < middle + 5) continue;
    rows.emplace_back(line.substr(2, middle - 2), line.substr(middle + 3, line.size() - middle - 5));
  }
  return rows;
}

TEST(Help, EveryControlAsTheReadmeTableSaysIt) {
  std::vector<std::pair<std::string, std::string>> help;
  for (const graph::ControlHelp& control : graph::ControlsHelp()) help.emplace_back(control.input, control.action);
  const auto readme = ReadmeControls();
  // An unreadable README or a renamed heading stops here with a plain count, and two empty lists
  // cannot pass as equal.
  ASSERT_GE(readme.size(), 14u);
  EXPECT_EQ(help, readme);
}

TEST(Help, UsageLineFirstThenOneLinePerControl) {
  const std::vector<std::string> lines = graph::HelpLines("./tarnel");
  const size_t first = 6;  // the usage lines and the two ways to start
  // Asserted, not expected, because the lines below are read by index.
  ASSERT_EQ(lines.size(), first + graph::ControlsHelp().size());
  EXPECT_EQ(lines[0], "Usage:  ./tarnel graphconfig.json");
  EXPECT_EQ(lines[1], "        ./tarnel --help | -h | --version");
  EXPECT_EQ(lines[2], "        ./tarnel FILE.csv... | -");
  EXPECT_EQ(lines[3], "        ./tarnel --print-config FILE.csv...");
  EXPECT_NE(lines[5].find("man tarnel"), std::string::npos) << lines[5];
  EXPECT_EQ(lines[first].rfind("  W / S ", 0), 0u) << lines[first];
  // Actions start in one column.
  const size_t column = lines[first].find("move the chart down / up");
  for (size_t i = first; i < lines.size(); ++i)
    EXPECT_EQ(lines[i].find(graph::ControlsHelp()[i - first].action), column) << lines[i];
}

struct OptionCase {
  std::vector<std::string> argv;
  std::optional<int> status;
  std::string output;  // what the first line starts with; "" for none
};

TEST(AnswerInformationOption, HelpAndVersionEndWithZeroOthersGoOn) {
  // An option counts only as the sole argument and in its exact spelling: "--Help" and "--help
  // chart.json" both go on to the chart run. The usage line repeats argv[0] as given, directory
  // included.
  const std::vector<OptionCase> cases = {
      {{"tarnel", "--version"}, 0, "tarnel 4.5.6\n"},
      {{"tarnel", "--help"}, 0, "Usage:  tarnel graphconfig.json\n"},
      {{"/usr/bin/tarnel", "-h"}, 0, "Usage:  /usr/bin/tarnel graphconfig.json\n"},
      {{"tarnel", "chart.json"}, std::nullopt, ""},
      {{"tarnel", "--Help"}, std::nullopt, ""},
      {{"tarnel", "-v"}, std::nullopt, ""},
      {{"tarnel", "--help", "chart.json"}, std::nullopt, ""},
      {{"tarnel"}, std::nullopt, ""},
  };
  for (const OptionCase& c : cases) {
    SCOPED_TRACE(c.argv.back());
    std::vector<char*> argv;
    for (const std::string& arg : c.argv) argv.push_back(const_cast<char*>(arg.c_str()));
    testing::internal::CaptureStdout();
    const std::optional<int> status = graph::AnswerInformationOption(int(argv.size()), argv.data(), "4.5.6");
    // The capture ends before the first check, so a failure message is not swallowed by it.
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(output.substr(0, c.output.size()), c.output);
    // An empty expected prefix matches whatever was printed, so silence needs a check of its own.
    if (c.output.empty()) {
      EXPECT_EQ(output, "");
    }
  }
}

TEST(AnswerInformationOption, HelpPrintsEveryLine) {
  char program[] = "tarnel", option[] = "--help";
  char* argv[] = {program, option};
  testing::internal::CaptureStdout();
  graph::AnswerInformationOption(2, argv, "1.0.0");
  std::string expected;
  for (const std::string& line : graph::HelpLines("tarnel")) expected += line + "\n";
  EXPECT_EQ(testing::internal::GetCapturedStdout(), expected);
}

}  // namespace
