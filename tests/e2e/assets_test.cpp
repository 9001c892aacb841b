// The viewer started in a folder that holds an assets folder. Its pipeline
// and shader stages are built in and win over files of the same kind and
// name; the shared shader library lib.xs is not built in, so the one in the
// folder is read and appended to every shader stage.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "child_process.h"
#include "e2e_fixture.h"
#include "status_assert.h"

namespace {

using e2e::kStartTimeout;

void Write(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// lib.xs declares screenres as a float: appended to the two stages that
// declare it as a vec2 (the candle and copy vertex stages) it breaks them,
// and leaves the other stages compiling. Drawing with a program that did
// not link raises a GL error at every uniform lookup, so the first frame
// ends the run at the third error. A pipeline graph.json that is no JSON
// and a lines.vs that is no GLSL would each show if they were read.
TEST(AssetsFolder, LibraryOnDiskIsAppendedWhileBuiltInAssetsWin) {
  char pattern[] = "/tmp/tarnel-assets-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::filesystem::path dir = pattern;
  Write(dir / "assets/shader/lib.xs", "\nuniform float screenres;\n");
  Write(dir / "assets/pipeline/graph.json", "not a pipeline");
  Write(dir / "assets/shader/lines.vs", "not a shader");
  Write(dir / "points.csv", "0.5,0.5\n");
  Write(dir / "chart.json", R"({"CSVSources": [{"Filename": "points.csv", "ColumnNames": ["x", "y"]}],
    "Plots": [{"Name": "p", "Style": "Scatter", "X": "x", "Y": "y"}]})");

  e2e::ChildProcess viewer;
  ASSERT_TRUE(Ok(viewer.Start({.program = TARNEL_BINARY, .args = {"chart.json"}, .workdir = dir.string()})));
  auto status = viewer.WaitExit(kStartTimeout);
  std::filesystem::remove_all(dir);
  ASSERT_TRUE(Ok(status));
  EXPECT_EQ(*status, 2);
  EXPECT_NE(viewer.Errors().find("too many errors"), std::string::npos);

  const std::string output = viewer.Output();
  std::vector<std::string> failures;
  int links = 0;
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    if (line.find("compile failed") != std::string::npos) failures.push_back(line);
    if (line == "link failed") ++links;
    EXPECT_FALSE(line.starts_with("pipeline ")) << line;
    EXPECT_FALSE(line.starts_with("open assets/")) << line;
  }
  EXPECT_EQ(failures, (std::vector<std::string>{"vertex shader compile failed (graphcandles)",
                                                "vertex shader compile failed (graphcopy2screen)"}))
      << output;
  EXPECT_EQ(links, 2) << output;
}

}  // namespace
