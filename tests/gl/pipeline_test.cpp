// Render pipelines on the real driver: what loading builds and prints, and
// what entering and stepping through stages sets.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "gl_context.h"
#include "hostile_names.h"
#include "korvo/assets.h"
#include "korvo/pipeline.h"
#include "png_encode.h"

namespace {

// Fixture for loading pipelines from JSON text held in memory and checking the GL state their
// stages set. The shaders are registered once for the suite, while each test registers its own
// pipeline text through Load, then enters stages with UseStage or Step and queries the driver.
class PipelineTest : public GlTest {
 protected:
  // Hides the base class's static function of the same name, and googletest calls only this one,
  // so the base version has to be called by hand before anything else.
  static void SetUpTestSuite() {
    GlTest::SetUpTestSuite();
    korvo::HardcodeAsset("shader", "lib.xs", "");
    // Draws one triangle over the target: colour to location 0, the
    // uniform id to the unsigned location 1.
    korvo::HardcodeAsset("shader", "ids.vs", R"(#version 420
void main() {
  gl_Position = vec4(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0, 0.0, 1.0);
}
)");
    // Writes both outputs in one draw, so a test can set id and then read the same number back
    // from the unsigned attachment.
    korvo::HardcodeAsset("shader", "ids.fs", R"(#version 420
uniform uint id;
layout(location = 0) out vec4 colour;
layout(location = 1) out uint outid;
void main() {
  colour = vec4(1.0, 0.5, 0.25, 1.0);
  outid = id;
}
)");
    // Puts every vertex at one point, so a draw with it would cover no pixels. The tests only need
    // a second program that links and can be made current.
    korvo::HardcodeAsset("shader", "copy.vs", "#version 420\nvoid main() { gl_Position = vec4(0.0); }\n");
    // Has no uniform called id, which is why looking up that name gives -1 while a stage using
    // this program is current.
    korvo::HardcodeAsset("shader", "copy.fs", R"(#version 420
layout(binding = 0) uniform sampler2D color;
out vec4 c;
void main() { c = texture(color, vec2(0.5)); }
)");
    // Only the vertex half is invalid; the fragment half compiles. Loading the pair therefore
    // gives one vertex compile message and then one link message, which the sharing test counts.
    korvo::HardcodeAsset("shader", "broken.vs", "#version 420\nvoid main() { nonsense }\n");
    korvo::HardcodeAsset("shader", "broken.fs", "#version 420\nvoid main() {}\n");
  }

  // Entering a stage leaves its framebuffer, program, culling and active texture unit set in the
  // context. All four go back to the GL defaults here, before the base class tears down.
  void TearDown() override {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glUseProgram(0);
    glDisable(GL_CULL_FACE);
    glActiveTexture(GL_TEXTURE0);
    GlTest::TearDown();
  }

  // Registers text as pipeline name and loads it, capturing what loading
  // prints into printed.
  static korvo::Result<korvo::Pipeline> Load(const std::string& name, const std::string& text,
                                             std::string* printed = nullptr) {
    // The asset key carries the .json ending, while LoadNamedPipeline is given the bare name.
    korvo::HardcodeAsset("pipeline", name + ".json", text);
    return LoadCapturing(name, printed);
  }
  // Loads the pipeline `name` as it stands, capturing what loading printed.
  static korvo::Result<korvo::Pipeline> LoadCapturing(const std::string& name, std::string* printed) {
    // Googletest allows one stdout capture at a time, so the capture is ended before returning
    // even when printed is null; the text is then dropped. A caller must not have a capture of its
    // own running.
    testing::internal::CaptureStdout();
    auto pipeline = korvo::LoadNamedPipeline(name);
    std::string out = testing::internal::GetCapturedStdout();
    if (printed) *printed = out;
    return pipeline;
  }
};

GLint Integer(GLenum what) {
  // A query the driver rejects leaves the variable untouched, so -1 comes back, which is never a
  // valid object name. Callers comparing with object names cast the result to GLuint.
  GLint value = -1;
  glGetIntegerv(what, &value);
  return value;
}

size_t Count(const std::string& text, const std::string& part) {
  size_t count = 0;
  // The search resumes one character after each hit, so overlapping matches count too: "aa" is
  // found twice in "aaa". The messages counted here cannot overlap themselves.
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// The graph pipeline's shape with small attachments.
constexpr char kGraphLike[] = R"([
  {"Fbo": "staging", "Shader": "ids", "Clearfirst": true, "Materials": ["Scatter"], "Textures": {}},
  {"Fbo": "staging", "Shader": "ids", "Materials": ["Line"], "Textures": {}},
  {"Fbo": "staging", "Shader": "ids", "Materials": ["Candle"], "Textures": {}},
  {"Fbo": "staging", "Shader": "ids", "Textures": {}},
  {"Fbo": "", "Shader": "copy", "FboTextures": {
     "0": {"Fbo": "staging", "Index": 0, "Kind": "color", "AbsSize": [64, 64]},
     "1": {"Fbo": "staging", "Index": 1, "Kind": "uint32", "AbsSize": [64, 64]}}}
])";

TEST_F(PipelineTest, LoadsTheGraphShapeWithOneProgramPerNameAndTheStagingAttachments) {
  std::string printed;
  auto pipeline = Load("graphlike", kGraphLike, &printed);
  ASSERT_TRUE(pipeline.has_value()) << pipeline.error().text;
  EXPECT_EQ(printed, "");
  EXPECT_EQ(pipeline->At, 0);
  EXPECT_EQ(pipeline->Stages.size(), 5u);
  // Five stages name just two shaders, and four of them target the same FBO, so the maps keyed by
  // name hold two programs and one FBO.
  ASSERT_EQ(pipeline->Shaders.size(), 2u);
  EXPECT_NE(pipeline->Shaders.at("ids").program, 0u);
  EXPECT_NE(pipeline->Shaders.at("copy").program, pipeline->Shaders.at("ids").program);
  ASSERT_EQ(pipeline->Fbos.size(), 1u);
  const korvo::Fbo& staging = pipeline->Fbos.at("staging");
  // An FBO starts at 16384 by 16384 and the AbsSize of the entries sampling it brings it down,
  // here to 64 by 64.
  EXPECT_EQ(staging.width, 64);
  EXPECT_EQ(staging.height, 64);
  ASSERT_EQ(staging.textures.size(), 2u);

  // The last stage draws to the window and samples staging's colour on
  // unit 0 and its identifiers on unit 1, nearest filtered.
  pipeline->UseStage(4);
  EXPECT_EQ(pipeline->At, 4);
  EXPECT_EQ(Integer(GL_DRAW_FRAMEBUFFER_BINDING), 0);
  // The unit number doubles as the attachment index, because the pipeline text puts Index 0 on
  // unit 0 and Index 1 on unit 1.
  for (int unit : {0, 1}) {
    glActiveTexture(GL_TEXTURE0 + unit);
    EXPECT_EQ(GLuint(Integer(GL_TEXTURE_BINDING_2D)), staging.textures.at(unit).name);
    GLint filter = 0;
    glGetTextureParameteriv(staging.textures.at(unit).name, GL_TEXTURE_MIN_FILTER, &filter);
    EXPECT_EQ(filter, GL_NEAREST);
  }
  EXPECT_EQ(GLuint(Integer(GL_CURRENT_PROGRAM)), pipeline->Shaders.at("copy").program);
}

TEST_F(PipelineTest, TwoStagesSharingAProgramBuildItOnce) {
  std::string printed;
  auto pipeline = Load("sharedbroken", R"([{"Shader": "broken"}, {"Shader": "broken"}])", &printed);
  // A shader that fails to compile is only printed; loading still succeeds and keeps an entry
  // under the shader's name.
  ASSERT_TRUE(pipeline.has_value());
  EXPECT_EQ(Count(printed, "vertex shader compile failed (broken)\n"), 1u) << printed;
  EXPECT_EQ(Count(printed, "link failed\n"), 1u) << printed;
  EXPECT_EQ(pipeline->Shaders.size(), 1u);
}

TEST_F(PipelineTest, SamplingAnFboBeforeAStageTargetsItPrintsAndCreatesNothing) {
  std::string printed;
  // Stages are checked in file order. The first samples "first" before any stage has targeted it,
  // so the list reads none. The fourth samples "later" when "first" and "second" are known: its
  // own target is already counted when its textures are looked at.
  auto pipeline = Load("order", R"([
    {"Shader": "ids", "FboTextures": {"0": {"Fbo": "first", "Index": 0, "Kind": "color", "AbsSize": [8, 8]}}},
    {"Fbo": "first", "Shader": "ids"},
    {"Fbo": "first", "Shader": "ids"},
    {"Fbo": "second", "Shader": "ids",
     "FboTextures": {"2": {"Fbo": "later", "Index": 0, "Kind": "color", "AbsSize": [8, 8]}}},
    {"Fbo": "later", "Shader": "ids"}])",
                       &printed);
  ASSERT_TRUE(pipeline.has_value());
  // "first", targeted by two stages, is listed once.
  EXPECT_EQ(printed,
            "Stage wants to use FBO first that doesn't exist! (check order)\n"
            "FBOs defined so far: none\n"
            "Stage wants to use FBO later that doesn't exist! (check order)\n"
            "FBOs defined so far: first, second\n");
  // Targeted but never sampled: no attachments, the starting size.
  for (const char* name : {"first", "second", "later"}) {
    // All three exist once loading is done, "later" included, even though the stages that sampled
    // them too early got nothing.
    const korvo::Fbo& fbo = pipeline->Fbos.at(name);
    EXPECT_TRUE(fbo.textures.empty()) << name;
    EXPECT_EQ(fbo.width, 16384) << name;
    EXPECT_EQ(fbo.height, 16384) << name;
  }
  // Entering the stage skips the entry whose FBO did not exist then.
  glActiveTexture(GL_TEXTURE2);
  glBindTexture(GL_TEXTURE_2D, 0);
  pipeline->UseStage(0);
  glActiveTexture(GL_TEXTURE2);
  EXPECT_EQ(Integer(GL_TEXTURE_BINDING_2D), 0);
}

// FBO names come from the pipeline file: printed escaped. JSON carries only
// well-formed UTF-8, so names with other bytes cannot be written there.
TEST_F(PipelineTest, FboNamesArePrintedEscaped) {
  int n = 0;
  for (const hostilenames::NameCase& c : hostilenames::Names()) {
    std::string quoted;
    try {
      // dump() adds the quotes and escapes, so the result can be spliced straight into the
      // pipeline text. It throws type_error on a name that is not valid UTF-8, and such a case is
      // skipped.
      quoted = nlohmann::json(c.name).dump();
    } catch (const nlohmann::json::type_error&) {
      continue;
    }
    std::string printed;
    // The counter gives each case its own asset name. The four stages sample the FBO too early,
    // target it, create its texture 0, then ask for texture 0 again. The first and last each cause
    // one message.
    auto pipeline = Load("names" + std::to_string(n++), R"([
      {"Shader": "ids", "FboTextures": {"0": {"Fbo": )" + quoted + R"(, "Index": 0, "Kind": "color", "AbsSize": [8, 8]}}},
      {"Fbo": )" + quoted + R"(, "Shader": "ids"},
      {"Shader": "ids", "FboTextures": {"0": {"Fbo": )" + quoted + R"(, "Index": 0, "Kind": "color", "AbsSize": [8, 8]}}},
      {"Shader": "ids", "FboTextures": {"0": {"Fbo": )" + quoted + R"(, "Index": 0, "Kind": "color", "AbsSize": [8, 8]}}}])",
                         &printed);
    ASSERT_TRUE(pipeline.has_value()) << c.printed;
    EXPECT_EQ(printed, "Stage wants to use FBO " + c.printed + " that doesn't exist! (check order)\n" +
                           "FBOs defined so far: none\n" + "FBO " + c.printed +
                           " texture 0 used multiple times - ignoring second entry\n");
  }
  // Guards against the loop passing because nearly every name was skipped.
  EXPECT_GT(n, 10);
}

// The second entry for an attachment is reported and its kind and size are
// ignored, but its stage still binds that attachment on its own unit.
TEST_F(PipelineTest, RepeatedAttachmentIsReportedAndStillBoundOnItsUnit) {
  std::string printed;
  auto pipeline = Load("repeat", R"([
    {"Fbo": "target", "Shader": "ids"},
    {"Shader": "ids", "FboTextures": {"0": {"Fbo": "target", "Index": 0, "Kind": "color", "AbsSize": [32, 16]}}},
    {"Shader": "ids", "FboTextures": {"3": {"Fbo": "target", "Index": 0, "Kind": "uint32", "AbsSize": [8, 8],
                                            "LinearFilter": true}}}])",
                       &printed);
  ASSERT_TRUE(pipeline.has_value());
  EXPECT_EQ(printed, "FBO target texture 0 used multiple times - ignoring second entry\n");
  const korvo::Fbo& target = pipeline->Fbos.at("target");
  // Still the first entry's 32 by 16; had the second entry's 8 by 8 counted, both sides would have
  // shrunk to 8.
  EXPECT_EQ(target.width, 32);
  EXPECT_EQ(target.height, 16);
  ASSERT_EQ(target.textures.size(), 1u);
  GLuint colour = target.textures.at(0).name;
  GLint format = 0;
  // Asks the driver for the real storage format, which shows the texture kept the first entry's
  // color kind and was not remade as uint32.
  glGetTextureLevelParameteriv(colour, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
  EXPECT_EQ(format, GL_RGBA);

  pipeline->UseStage(2);
  // UseStage leaves unit 3 active, so the binding query on the next line reads that unit.
  EXPECT_EQ(Integer(GL_ACTIVE_TEXTURE), GL_TEXTURE3);
  EXPECT_EQ(GLuint(Integer(GL_TEXTURE_BINDING_2D)), colour);
  GLint filter = 0;
  glGetTextureParameteriv(colour, GL_TEXTURE_MAG_FILTER, &filter);
  // The filter is set on the texture itself, so LinearFilter on the repeated entry takes effect
  // even though its kind and size do not.
  EXPECT_EQ(filter, GL_LINEAR);
}

// An unknown kind, or depth anywhere but -1, adds nothing yet lowers the
// size; a one-number AbsSize lowers only the width.
TEST_F(PipelineTest, InvalidKindStillLowersTheSizeAndShortSizesKeepTheRest) {
  std::string printed;
  auto pipeline = Load("kinds", R"([
    {"Fbo": "a", "Shader": "ids"}, {"Fbo": "b", "Shader": "ids"}, {"Fbo": "c", "Shader": "ids"},
    {"Shader": "ids", "FboTextures": {
      "0": {"Fbo": "a", "Index": 0, "Kind": "depth", "AbsSize": [40, 24]},
      "1": {"Fbo": "b", "Index": 0, "Kind": "Color", "AbsSize": [20, 12]},
      "2": {"Fbo": "c", "Index": -1, "Kind": "depth", "AbsSize": [16]}}}])",
                       &printed);
  ASSERT_TRUE(pipeline.has_value());
  // One message each for "a", with depth on index 0, and "b", whose capitalised "Color" does not
  // match color. The entry for "c" is valid and prints nothing.
  EXPECT_EQ(printed, "invalid fbo kind or depth on wrong index\ninvalid fbo kind or depth on wrong index\n");
  const korvo::Fbo& a = pipeline->Fbos.at("a");
  EXPECT_TRUE(a.textures.empty());
  EXPECT_EQ(a.width, 40);
  EXPECT_EQ(a.height, 24);
  const korvo::Fbo& b = pipeline->Fbos.at("b");
  EXPECT_TRUE(b.textures.empty());
  EXPECT_EQ(b.width, 20);
  EXPECT_EQ(b.height, 12);
  const korvo::Fbo& c = pipeline->Fbos.at("c");
  EXPECT_EQ(c.width, 16);
  EXPECT_EQ(c.height, 16384);
  // The depth attachment is stored under key -1, beside the colour indices that start at 0.
  EXPECT_TRUE(c.textures.contains(-1));
}

TEST_F(PipelineTest, ClearingStageLeavesZeroIdentifiersAfterANonzeroDraw) {
  auto pipeline = Load("clearing", kGraphLike);
  ASSERT_TRUE(pipeline.has_value());
  korvo::Fbo& staging = pipeline->Fbos.at("staging");
  glClearColor(0.25f, 0.5f, 1.0f, 1.0f);  // a plain clear would leave its bits in the ids

  // Entered before stage 0 so that the attachment holds nonzero identifiers for the later clear to
  // remove.
  pipeline->UseStage(1);  // no clear
  // The uniform goes to the program in use and UniLoc looks it up in the current stage, so both
  // need UseStage first.
  glUniform1ui(pipeline->UniLoc("id"), 77);
  // The vertices come from gl_VertexID alone: (-1, -1), (3, -1) and (-1, 3). That triangle
  // contains the whole clip square, so all 64 * 64 texels receive 77.
  glDrawArrays(GL_TRIANGLES, 0, 3);
  EXPECT_EQ(staging.ReadUint32(1), std::vector<std::uint32_t>(64 * 64, 77));

  // Entering the stage does the clearing; nothing is drawn afterwards.
  pipeline->UseStage(0);
  // Restores GL's default clear colour, which TearDown does not reset. It must follow UseStage(0),
  // since the test depends on that clear running with the nonzero colour.
  glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
  EXPECT_EQ(staging.ReadUint32(1), std::vector<std::uint32_t>(64 * 64, 0));
  GLint viewport[4];
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(std::vector<GLint>(viewport, viewport + 4), (std::vector<GLint>{0, 0, 64, 64}));
}

TEST_F(PipelineTest, StepMovesOnUntilTheLastStageAndThenChangesNothing) {
  auto pipeline = Load("steps", R"([{"Fbo": "x", "Shader": "ids", "Cullface": true}, {"Shader": "copy"}])");
  ASSERT_TRUE(pipeline.has_value());
  pipeline->UseStage(0);
  EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
  EXPECT_EQ(GLuint(Integer(GL_DRAW_FRAMEBUFFER_BINDING)), pipeline->Fbos.at("x").fbo);

  EXPECT_TRUE(pipeline->Step());
  EXPECT_EQ(pipeline->At, 1);
  // The second stage does not ask for culling, so entering it has to switch off what the first one
  // enabled.
  EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
  EXPECT_EQ(Integer(GL_DRAW_FRAMEBUFFER_BINDING), 0);
  EXPECT_EQ(GLuint(Integer(GL_CURRENT_PROGRAM)), pipeline->Shaders.at("copy").program);

  // Sets a program and framebuffer that differ from the last stage's. If the refused Step entered
  // that stage again, the checks below would see copy and framebuffer 0.
  glUseProgram(pipeline->Shaders.at("ids").program);
  glBindFramebuffer(GL_FRAMEBUFFER, pipeline->Fbos.at("x").fbo);
  EXPECT_FALSE(pipeline->Step());
  EXPECT_EQ(pipeline->At, 1);
  EXPECT_EQ(GLuint(Integer(GL_CURRENT_PROGRAM)), pipeline->Shaders.at("ids").program);
  EXPECT_EQ(GLuint(Integer(GL_DRAW_FRAMEBUFFER_BINDING)), pipeline->Fbos.at("x").fbo);
}

TEST_F(PipelineTest, MatchMtlAndUniLocLookAtTheCurrentStage) {
  auto pipeline = Load("materials", R"([{"Shader": "ids", "Materials": ["Scatter", "Line"]}, {"Shader": "copy"}])");
  ASSERT_TRUE(pipeline.has_value());
  pipeline->UseStage(0);
  EXPECT_TRUE(pipeline->MatchMtl("Scatter"));
  EXPECT_TRUE(pipeline->MatchMtl("Line"));
  // Material names match exactly, case included.
  EXPECT_FALSE(pipeline->MatchMtl("scatter"));
  EXPECT_FALSE(pipeline->MatchMtl("Candle"));
  EXPECT_FALSE(pipeline->MatchMtl(""));
  EXPECT_EQ(pipeline->UniLoc("id"), glGetUniformLocation(pipeline->Shaders.at("ids").program, "id"));
  // Without this, the comparison above would also hold if both lookups failed with -1.
  EXPECT_NE(pipeline->UniLoc("id"), -1);
  EXPECT_EQ(pipeline->UniLoc("graphxfrm"), -1);
  // The second stage lists no materials, so it matches none, and its program lacks the uniform.
  pipeline->Step();
  EXPECT_FALSE(pipeline->MatchMtl("Scatter"));
  EXPECT_EQ(pipeline->UniLoc("id"), -1);
}

TEST_F(PipelineTest, EmptyShaderNameIsTriedOnceAndUsesProgramZero) {
  std::string printed;
  auto pipeline = Load("noshader", R"([{"Fbo": "x", "Shader": "ids"}, {"Fbo": "x"}, {"Fbo": "x"}])", &printed);
  ASSERT_TRUE(pipeline.has_value());
  EXPECT_EQ(Count(printed, "assets/shader/.vs"), 1u) << printed;
  // One line in all, although two stages lack a shader: the failure is kept under the empty name
  // as program 0.
  EXPECT_EQ(Count(printed, "\n"), 1u) << printed;
  EXPECT_EQ(pipeline->Shaders.at("").program, 0u);
  // Makes a nonzero program current first, so that the 0 seen after stage 2 must come from
  // entering that stage.
  pipeline->UseStage(0);
  EXPECT_NE(Integer(GL_CURRENT_PROGRAM), 0);
  pipeline->UseStage(2);
  EXPECT_EQ(Integer(GL_CURRENT_PROGRAM), 0);
}

TEST_F(PipelineTest, NamedTexturesAreLoadedOnceAndBoundToTheirUnits) {
  testpng::Image dot;
  dot.data = {1, 2, 3, 4};
  korvo::HardcodeAsset("tex", "dot.png", testpng::Encode(dot));
  testpng::Image rgb;
  rgb.color_type = PNG_COLOR_TYPE_RGB;
  // Three bytes make one RGB pixel, a format the loader reports and does not turn into a texture.
  rgb.data = {1, 2, 3};
  korvo::HardcodeAsset("tex", "plain.png", testpng::Encode(rgb));
  std::string printed;
  auto pipeline = Load("textures", R"([
    {"Shader": "ids", "Textures": {"2": "dot.png", "3": "plain.png"}},
    {"Shader": "ids", "Textures": {"5": "dot.png", "6": "plain.png"}}])",
                       &printed);
  ASSERT_TRUE(pipeline.has_value());
  EXPECT_EQ(printed, "texture plain.png decoded unrecognized format RGB 8-bit\n");
  ASSERT_EQ(pipeline->Textures.size(), 2u);
  // The failed texture keeps its map entry with name 0, and its message was printed once although
  // two stages use it.
  EXPECT_EQ(pipeline->Textures.at("plain.png").name, 0u);
  GLuint dotname = pipeline->Textures.at("dot.png").name;
  ASSERT_NE(dotname, 0u);

  pipeline->UseStage(1);
  glActiveTexture(GL_TEXTURE5);
  EXPECT_EQ(GLuint(Integer(GL_TEXTURE_BINDING_2D)), dotname);
  glActiveTexture(GL_TEXTURE6);
  EXPECT_EQ(Integer(GL_TEXTURE_BINDING_2D), 0);
  // Units the stage does not name keep what they had.
  glActiveTexture(GL_TEXTURE2);
  // Unit 2 is named by stage 0 only. A fresh texture bound there must survive entering stage 1
  // again.
  GLuint kept = 0;
  glGenTextures(1, &kept);
  glBindTexture(GL_TEXTURE_2D, kept);
  pipeline->UseStage(1);
  glActiveTexture(GL_TEXTURE2);
  EXPECT_EQ(GLuint(Integer(GL_TEXTURE_BINDING_2D)), kept);
  glBindTexture(GL_TEXTURE_2D, 0);
  glDeleteTextures(1, &kept);
}

TEST_F(PipelineTest, UnreadableOrUndecodableFilesAreTheOnlyErrors) {
  const struct {
    const char* name;
    const char* text;  // nullptr: no such asset
    const char* error_start;
  } cases[] = {
      {"nosuchpipeline", nullptr, "open assets/pipeline/nosuchpipeline.json: "},
      {"notjson", "[{\"Fbo\": ", "pipeline notjson: parse error"},
      {"wrongtype", R"([{"Fbo": "x", "Clearfirst": 1}])", "pipeline wrongtype: [0].Clearfirst"},
      {"object", R"({"Fbo": "x"})", "pipeline object: "},
  };
  for (const auto& c : cases) {
    std::string printed;
    // A case without text must not go through Load, because building a std::string from a null
    // pointer is undefined behaviour; it also has to stay unregistered for the open to fail.
    korvo::Result<korvo::Pipeline> pipeline = c.text ? Load(c.name, c.text, &printed) : LoadCapturing(c.name, &printed);
    ASSERT_FALSE(pipeline.has_value()) << c.name;
    // Only the start is compared, since the rest of a message can carry wording from the system or
    // the JSON library.
    EXPECT_TRUE(pipeline.error().text.starts_with(c.error_start)) << pipeline.error().text;
    // These failures come back as the Result's error and print nothing, unlike the shader, texture
    // and FBO problems above, which print and let loading go on.
    EXPECT_EQ(printed, "");
  }
}

}  // namespace
