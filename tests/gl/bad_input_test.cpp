// Bad asset files on disk, loaded as the render library finds them
// (assets/<kind>/<name> under the working directory): pipeline files that
// stop the load with an exact error, and a pipeline whose shaders and
// textures are missing, broken, truncated or of a refused layout, which loads
// all the same and prints one exact line for each.
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "gl_context.h"
#include "korvo/pipeline.h"
#include "png_encode.h"

namespace {

class BadAssets : public GlTest {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/tarnel-assets-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
    for (const char* kind : {"pipeline", "shader", "tex"}) std::filesystem::create_directories(dir_ / "assets" / kind);
  }

  void TearDown() override {
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(dir_);
    GlTest::TearDown();
  }

  void Write(const std::string& kind, const std::string& name, const std::string& bytes) {
    std::ofstream(dir_ / "assets" / kind / name, std::ios::binary) << bytes;
  }

  std::filesystem::path dir_;
  std::filesystem::path previous_;
};

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(text.substr(start, end - start));
  return lines;
}

TEST_F(BadAssets, UndecodablePipelineFilesFailWithTheirLine) {
  Write("pipeline", "yaml.json", "stages:\n  - Fbo: staging\n");
  Write("pipeline", "typed.json", R"([{"Materials": "Scatter"}])");
  const struct {
    const char* name;
    const char* error;
  } cases[] = {
      {"yaml",
       "pipeline yaml: parse error at line 1, column 1: syntax error while parsing value - invalid literal; last "
       "read: 's'"},
      {"typed", "pipeline typed: [0].Materials: expected an array, got string"},
      {"missing", "open assets/pipeline/missing.json: No such file or directory"},
  };
  for (const auto& c : cases) {
    testing::internal::CaptureStdout();
    auto pipeline = korvo::LoadNamedPipeline(c.name);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << c.name;
    ASSERT_FALSE(pipeline.has_value()) << c.name;
    EXPECT_EQ(pipeline.error().text, c.error);
  }
}

// Programs and textures that fail are printed, stored as 0 and never tried
// again; the pipeline itself loads.
TEST_F(BadAssets, FailedShadersAndTexturesArePrintedAndStoredAsZero) {
  Write("shader", "broken.vs", "#version 420\nvoid main() { gl_Position = nonsense; }\n");
  Write("shader", "broken.fs", "#version 420\nout vec4 c;\nvoid main() { c = vec4(1.0); }\n");
  Write("shader", "halfdone.vs", "#version 420\nvoid main() { gl_Position = vec4(0.0); }\n");
  testpng::Image rgba;
  rgba.width = rgba.height = 2;
  rgba.data.assign(16, 200);
  const std::string rgbaBytes = testpng::Encode(rgba);
  Write("tex", "cut.png", rgbaBytes.substr(0, rgbaBytes.size() - 20));
  testpng::Image rgb;
  rgb.color_type = PNG_COLOR_TYPE_RGB;
  rgb.data = {10, 20, 30};
  Write("tex", "rgb.png", testpng::Encode(rgb));
  Write("pipeline", "engine.json", R"([
    {"Shader": "nosuch"},
    {"Shader": "halfdone"},
    {"Shader": "broken", "Textures": {"0": "cut.png"}},
    {"Shader": "broken", "Textures": {"1": "rgb.png", "2": "cut.png"}}
  ])");

  testing::internal::CaptureStdout();
  auto pipeline = korvo::LoadNamedPipeline("engine");
  std::vector<std::string> lines = Lines(testing::internal::GetCapturedStdout());
  ASSERT_TRUE(pipeline.has_value()) << pipeline.error().text;

  ASSERT_GE(lines.size(), 6u);
  EXPECT_EQ(lines[0], "open assets/shader/nosuch.vs: No such file or directory");
  EXPECT_EQ(lines[1], "open assets/shader/halfdone.fs: No such file or directory");
  EXPECT_EQ(lines[2], "vertex shader compile failed (broken)");
  // The driver's compile and link logs sit between these lines.
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "link failed"), 1);
  EXPECT_EQ(lines[lines.size() - 2], "texture cut.png: PNG data ends early (truncated)");
  EXPECT_EQ(lines.back(), "texture rgb.png decoded unrecognized format RGB 8-bit");

  for (const char* name : {"nosuch", "halfdone"}) EXPECT_EQ(pipeline->Shaders.at(name).program, 0u) << name;
  EXPECT_NE(pipeline->Shaders.at("broken").program, 0u);
  for (const char* name : {"cut.png", "rgb.png"}) EXPECT_EQ(pipeline->Textures.at(name).name, 0u) << name;
}

}  // namespace
