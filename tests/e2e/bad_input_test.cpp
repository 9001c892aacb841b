// Bad input through the real viewer: configuration files that end the run
// with their one error line and status 1, and CSV sources of every bad kind
// in one chart, each reported in order, after which the viewer runs and
// ends with "Exit OK".
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "e2e_fixture.h"
#include "status_assert.h"

namespace {

using e2e::kStartTimeout;

class BadInput : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/tarnel-bad-e2e-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string Write(const std::string& name, const std::string& bytes) {
    std::string path = dir_ + "/" + name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  std::string dir_;
};

TEST_F(BadInput, UnusableConfigurationEndsWithItsLineAndStatusOne) {
  const struct {
    const char* name;
    std::string text;
    std::string error;
  } cases[] = {
      {"truncated.json", R"({"Plots": [{"Name": "a")",
       "parse error at line 1, column 24: syntax error while parsing object - unexpected end of input; expected '}'"},
      {"nested.json", R"({"Plots": )" + std::string(100000, '[') + std::string(100000, ']') + "}",
       "Plots[0]: expected an object, got array"},
      {"quoted.json", R"({"CSVSources": [{"SkipRows": "1"}]})", "CSVSources[0].SkipRows: expected an integer, got string"},
      {"bom.json", "\xEF\xBB\xBF{}",
       "parse error at line 1, column 1: syntax error while parsing value - unexpected byte-order mark"},
      {"huge.json", R"({"ConstSources": [{"Name": "c", "Value": 1e39}]})",
       "ConstSources[0].Value: number out of single-precision range"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = Write(c.name, c.text);
    e2e::XSession session;
    ASSERT_TRUE(Ok(session.Launch({.program = TARNEL_BINARY, .args = {path}})));
    auto status = session.viewer().WaitExit(kStartTimeout);
    ASSERT_TRUE(Ok(status));
    EXPECT_EQ(*status, 1);
    EXPECT_EQ(session.viewer().Output(), path + ": " + c.error + "\n");
  }
}

// A device or a named pipe as the configuration: the device is refused, the
// pipe without a writer reads as empty at once instead of waiting for one.
TEST_F(BadInput, DeviceOrPipeAsConfigurationEndsWithItsLineAndStatusOne) {
  const std::string fifo = dir_ + "/chart.json";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const struct {
    std::string path, line;
  } cases[] = {
      {"/dev/zero", "open /dev/zero: a device, not a file"},
      {fifo, fifo + ": parse error at line 1, column 1: syntax error while parsing value - unexpected end of input; "
                    "expected '[', '{', or a literal"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    e2e::XSession session;
    ASSERT_TRUE(Ok(session.Launch({.program = TARNEL_BINARY, .args = {c.path}})));
    auto status = session.viewer().WaitExit(kStartTimeout);
    ASSERT_TRUE(Ok(status));
    EXPECT_EQ(*status, 1);
    EXPECT_EQ(session.viewer().Output(), c.line + "\n");
  }
}

// Sources load in file order, so their lines come in that order; none of
// them stops the viewer.
TEST_F(BadInput, BadCsvSourcesAreReportedInOrderAndTheViewerRuns) {
  const std::string garbage = Write("garbage.csv", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
  const std::string longLine = Write("long.csv", "1\n" + std::string(70000, '7') + "\n3\n");
  const std::string missing = dir_ + "/missing.csv";
  const std::string chart = Write("chart.json", R"({"CSVSources": [
      {"Filename": ")" + garbage + R"(", "ColumnNames": ["g"]},
      {"Filename": "/dev/urandom", "ColumnNames": ["z"]},
      {"Filename": ")" + dir_ + R"(", "ColumnNames": ["d"]},
      {"Filename": ")" + missing + R"(", "ColumnNames": ["m"]},
      {"Filename": ")" + garbage + R"(\u0000x", "ColumnNames": ["n"]},
      {"Filename": ")" + longLine + R"(", "ColumnNames": ["l"]}],
    "Plots": [{"Name": "long", "Style": "Scatter", "X": "l", "Y": "l"}]})");

  e2e::ViewerRun run;
  ASSERT_TRUE(Ok(run.Start(chart)));
  auto output = run.Quit();
  ASSERT_TRUE(Ok(output));
  EXPECT_EQ(*output,
            "Parse line 1 col 0 as float failed\n"
            "Parse line 2 col 0 as float failed\n"
            "Parse line 3 col 0 as float failed\n"
            "open /dev/urandom: a device, not a file\n"
            "Stopped reading " + dir_ + " at line 1: Is a directory\n"
            "open " + missing + ": No such file or directory\n"
            "open " + garbage + "\\x00x: Invalid argument\n"
            "Stopped reading " + longLine + " at line 2: line longer than 65535 bytes\n"
            "Exit OK\n");
}

}  // namespace
