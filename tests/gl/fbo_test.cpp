// Framebuffers on the real driver: attachments and draw buffers, sizes,
// clearing, the identifier read-back and binding attachments to units.
#include <gtest/gtest.h>

#include "gl_context.h"
#include "korvo/assets.h"
#include "korvo/err.h"
#include "korvo/fbo.h"
#include "korvo/shader.h"

namespace {

class FboTest : public GlTest {
 protected:
  void TearDown() override {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glUseProgram(0);
    GlTest::TearDown();
  }
};

GLint Integer(GLenum what) {
  GLint value = -1;
  glGetIntegerv(what, &value);
  return value;
}

GLint LevelValue(korvo::texture t, GLenum what) {
  GLint value = -1;
  glGetTextureLevelParameteriv(t.name, 0, what, &value);
  return value;
}

GLint TextureValue(korvo::texture t, GLenum what) {
  GLint value = -1;
  glGetTextureParameteriv(t.name, what, &value);
  return value;
}

// A program drawing one triangle over the whole target: colour location 0
// gets `colour`, unsigned location `idlocation` gets x + 1000 * y of the
// pixel plus `base`.
korvo::Shader PixelIdProgram(int idlocation) {
  korvo::HardcodeAsset("shader", "lib.xs", "");
  std::string name = "pixelid" + std::to_string(idlocation);
  korvo::HardcodeAsset("shader", name + ".vs", R"(#version 420
void main() {
  vec2 corner = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
  gl_Position = vec4(corner, 0.5, 1.0);
}
)");
  std::string fragment = "#version 420\nuniform uint base;\nuniform vec4 colour;\n";
  if (idlocation != 0) fragment += "layout(location = 0) out vec4 outcolour;\n";
  fragment += "layout(location = " + std::to_string(idlocation) + ") out uint outid;\n";
  fragment += "void main() {\n  outid = base + uint(gl_FragCoord.x) + 1000u * uint(gl_FragCoord.y);\n";
  if (idlocation != 0) fragment += "  outcolour = colour;\n";
  fragment += "}\n";
  korvo::HardcodeAsset("shader", name + ".fs", fragment);
  auto built = korvo::NamedShader(name);
  EXPECT_TRUE(built.has_value());
  return built.value_or(korvo::Shader{});
}

void DrawPixelIds(korvo::Shader program, unsigned base) {
  program.Use();
  glUniform1ui(glGetUniformLocation(program.program, "base"), base);
  glUniform4f(glGetUniformLocation(program.program, "colour"), 1.0f, 0.5f, 0.25f, 1.0f);
  glDrawArrays(GL_TRIANGLES, 0, 3);
}

std::vector<std::uint32_t> PixelIds(int width, int height, unsigned base) {
  std::vector<std::uint32_t> ids;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) ids.push_back(base + x + 1000 * y);
  return ids;
}

std::vector<GLint> DrawBuffers(const korvo::Fbo& fbo) {
  glBindFramebuffer(GL_FRAMEBUFFER, fbo.fbo);
  std::vector<GLint> buffers;
  for (int i = 0; i < 5; ++i) buffers.push_back(Integer(GL_DRAW_BUFFER0 + i));
  return buffers;
}

TEST_F(FboTest, DrawBuffersCoverEveryIndexUpToTheLargestColourAttachment) {
  constexpr GLint A = GL_COLOR_ATTACHMENT0, none = GL_NONE;
  enum Op { Colour0, Colour2, Colour3, Float1, Depth };
  const struct {
    const char* what;
    std::vector<Op> ops;
    std::vector<GLint> buffers;
  } cases[] = {
      {"0 and 2", {Colour0, Colour2}, {A, A + 1, A + 2, none, none}},
      {"0 and 2, then depth", {Colour0, Colour2, Depth}, {A, A + 1, A + 2, none, none}},
      {"3 first", {Colour3}, {A, A + 1, A + 2, A + 3, none}},
      {"float at 1 after 3", {Colour3, Float1}, {A, A + 1, A + 2, A + 3, none}},
      {"depth alone", {Depth}, {A, none, none, none, none}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    korvo::Fbo fbo = korvo::NewFbo(8, 8);
    for (Op op : c.ops) {
      switch (op) {
        case Colour0: fbo.AddColorTex(0); break;
        case Colour2: fbo.AddColorTex(2); break;
        case Colour3: fbo.AddColorTex(3); break;
        case Float1: fbo.AddFloatTex(1); break;
        case Depth: fbo.AddDepthTex(); break;
      }
    }
    EXPECT_EQ(DrawBuffers(fbo), c.buffers);
    EXPECT_EQ(Integer(GL_ACTIVE_TEXTURE), GL_TEXTURE0 + 42);
    EXPECT_EQ(Integer(GL_TEXTURE_BINDING_2D), 0);
  }
}

TEST_F(FboTest, AttachmentsHaveTheirFormatsAndTheSizeOfTheirTime) {
  korvo::Fbo fbo = korvo::NewFbo(16, 16);
  fbo.AddUint32Tex(0);
  fbo.width = 8;
  fbo.height = 4;
  fbo.AddColorTex(1);
  fbo.AddFloatTex(2);
  fbo.AddDepthTex();
  ASSERT_EQ(fbo.textures.size(), 4u);
  const struct {
    int index;
    GLint format, width, height;
  } expected[] = {
      {0, GL_R32UI, 16, 16}, {1, GL_RGBA, 8, 4}, {2, GL_RGBA32F, 8, 4}, {-1, GL_DEPTH_COMPONENT24, 8, 4}};
  for (const auto& e : expected) {
    korvo::texture t = fbo.textures.at(e.index);
    EXPECT_EQ(LevelValue(t, GL_TEXTURE_INTERNAL_FORMAT), e.format) << e.index;
    EXPECT_EQ(LevelValue(t, GL_TEXTURE_WIDTH), e.width) << e.index;
    EXPECT_EQ(LevelValue(t, GL_TEXTURE_HEIGHT), e.height) << e.index;
  }
  fbo.RenderTarget();
  GLint viewport[4];
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(std::vector<GLint>(viewport, viewport + 4), (std::vector<GLint>{0, 0, 8, 4}));
  EXPECT_EQ(GLuint(Integer(GL_DRAW_FRAMEBUFFER_BINDING)), fbo.fbo);
  EXPECT_EQ(GLuint(Integer(GL_READ_FRAMEBUFFER_BINDING)), fbo.fbo);
}

TEST_F(FboTest, IncompleteFramebufferPrintsItsStatusAndCarriesOn) {
  korvo::Fbo fbo = korvo::NewFbo(0, 0);
  testing::internal::CaptureStdout();
  fbo.AddColorTex(0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "framebuffer complete? 36054 ok= 36053 missing= 36055\n");
  EXPECT_TRUE(fbo.textures.contains(0));
}

// Element y * width + x is column x of row y counted from the bottom: the
// shader's gl_FragCoord gives exactly that pixel's id.
TEST_F(FboTest, ReadUint32ReturnsWhatADrawWroteBottomRowFirst) {
  korvo::Shader program = PixelIdProgram(0);
  korvo::Fbo fbo = korvo::NewFbo(16, 8);
  fbo.AddUint32Tex(0);
  fbo.RenderTarget();
  DrawPixelIds(program, 5);
  EXPECT_EQ(fbo.ReadUint32(0), PixelIds(16, 8, 5));
  EXPECT_EQ(GLuint(Integer(GL_READ_FRAMEBUFFER_BINDING)), fbo.fbo);
}

// An attachment made before the size was lowered keeps its size; drawing
// covers the lowered viewport and the read-back is the lowered region.
TEST_F(FboTest, ReadUint32UsesTheLoweredSizeOnALargerAttachment) {
  korvo::Shader program = PixelIdProgram(0);
  korvo::Fbo fbo = korvo::NewFbo(16, 16);
  fbo.AddUint32Tex(0);
  fbo.width = 8;
  fbo.height = 4;
  fbo.RenderTarget();
  DrawPixelIds(program, 1);
  EXPECT_EQ(fbo.ReadUint32(0), PixelIds(8, 4, 1));
}

TEST_F(FboTest, ClearZeroesIntegerAttachmentsAndClearsColourAndDepthAsGlClearWould) {
  korvo::Shader program = PixelIdProgram(1);
  korvo::Fbo fbo = korvo::NewFbo(8, 8);
  fbo.AddColorTex(0);
  fbo.AddUint32Tex(1);
  fbo.AddDepthTex();
  fbo.RenderTarget();
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_ALWAYS);  // writes depth 0.5 whatever the attachment held
  DrawPixelIds(program, 7);
  glDepthFunc(GL_LESS);
  glDisable(GL_DEPTH_TEST);
  ASSERT_EQ(fbo.ReadUint32(1), PixelIds(8, 8, 7));

  // A plain clear would write the clear colour's bits into the integer
  // attachment (on llvmpipe 0.25f reads back as 1048576000); it must be 0.
  fbo.RenderTarget();
  glClearColor(0.25f, 0.5f, 1.0f, 1.0f);
  fbo.Clear();
  glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
  EXPECT_EQ(fbo.ReadUint32(1), std::vector<std::uint32_t>(64, 0));
  std::vector<std::uint8_t> colour(64 * 4, 0xAB);
  glGetTextureImage(fbo.textures.at(0).name, 0, GL_RGBA, GL_UNSIGNED_BYTE, GLsizei(colour.size()), colour.data());
  for (size_t i = 0; i < colour.size(); i += 4)
    ASSERT_EQ(std::vector<std::uint8_t>(colour.begin() + i, colour.begin() + i + 4),
              (std::vector<std::uint8_t>{64, 128, 255, 255}))
        << "pixel " << i / 4;
  std::vector<float> depth(64, 0.0f);
  glGetTextureImage(fbo.textures.at(-1).name, 0, GL_DEPTH_COMPONENT, GL_FLOAT, GLsizei(depth.size() * 4),
                    depth.data());
  EXPECT_EQ(depth, std::vector<float>(64, 1.0f));
}

TEST_F(FboTest, BindingAChannelSetsItsFiltersUntilSetAgain) {
  korvo::Fbo fbo = korvo::NewFbo(8, 8);
  fbo.AddColorTex(0);
  korvo::texture colour = fbo.textures.at(0);
  fbo.BindChannelToUnit(0, 3);
  EXPECT_EQ(Integer(GL_ACTIVE_TEXTURE), GL_TEXTURE3);
  EXPECT_EQ(GLuint(Integer(GL_TEXTURE_BINDING_2D)), colour.name);
  EXPECT_EQ(TextureValue(colour, GL_TEXTURE_MIN_FILTER), GL_NEAREST);
  EXPECT_EQ(TextureValue(colour, GL_TEXTURE_MAG_FILTER), GL_NEAREST);
  fbo.BindChannelToUnitLinear(0, 5);
  EXPECT_EQ(TextureValue(colour, GL_TEXTURE_MIN_FILTER), GL_LINEAR);
  EXPECT_EQ(TextureValue(colour, GL_TEXTURE_MAG_FILTER), GL_LINEAR);
  glActiveTexture(GL_TEXTURE3);
  EXPECT_EQ(GLuint(Integer(GL_TEXTURE_BINDING_2D)), colour.name);  // unit 3 keeps it

  // A channel without attachment empties the unit and adds no attachment.
  fbo.BindChannelToUnit(6, 3);
  EXPECT_EQ(Integer(GL_TEXTURE_BINDING_2D), 0);
  EXPECT_EQ(fbo.textures.size(), 1u);
  glActiveTexture(GL_TEXTURE0);
}

TEST_F(FboTest, RenderTargetScreenBindsTheWindowAndKeepsTheViewport) {
  korvo::Fbo fbo = korvo::NewFbo(8, 4);
  fbo.RenderTarget();
  korvo::RenderTargetScreen();
  EXPECT_EQ(Integer(GL_DRAW_FRAMEBUFFER_BINDING), 0);
  EXPECT_EQ(Integer(GL_READ_FRAMEBUFFER_BINDING), 0);
  GLint viewport[4];
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(viewport[2], 8);
  EXPECT_EQ(viewport[3], 4);
}

// GL errors below are reported by DumpErr and the program goes on. Each
// runs in a child (the third reported error would stop this process); the
// child echoes its output to standard error and exits 0 if it got through.
void EchoAndExit(const std::string& out, bool ok) {
  std::fprintf(stderr, "[%s]\n", out.c_str());
  std::exit(ok ? 0 : 1);
}

void AttachPastTheDriversLimit() {
  GLint limit = 0;
  glGetIntegerv(GL_MAX_COLOR_ATTACHMENTS, &limit);
  korvo::Fbo fbo = korvo::NewFbo(8, 8);
  fbo.AddUint32Tex(0);
  testing::internal::CaptureStdout();
  fbo.AddUint32Tex(limit);
  fbo.RenderTarget();
  fbo.Clear();
  korvo::DumpErr();
  std::string out = testing::internal::GetCapturedStdout();
  EchoAndExit(out, korvo::ReportedGlErrors() >= 1 && fbo.ReadUint32(0) == std::vector<std::uint32_t>(64, 0));
}

TEST_F(FboTest, AttachmentPastTheDriversLimitIsReportedNotFatal) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(AttachPastTheDriversLimit(), testing::ExitedWithCode(0), "\\[OpenGL error 128[0-2] ");
}

void ReadAnIndexWithoutAttachment() {
  korvo::Fbo fbo = korvo::NewFbo(4, 2);
  fbo.AddUint32Tex(0);
  testing::internal::CaptureStdout();
  std::vector<std::uint32_t> values = fbo.ReadUint32(3);
  std::string out = testing::internal::GetCapturedStdout();
  EchoAndExit(out, values == std::vector<std::uint32_t>(8, 0) && !fbo.textures.contains(3));
}

TEST_F(FboTest, ReadingAnIndexWithoutAttachmentReportsAndGivesZeros) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(ReadAnIndexWithoutAttachment(), testing::ExitedWithCode(0), "\\[OpenGL error 128[0-2] ");
}

// An error pending before the read and the read's own error are two lines
// of the read itself: with one report after the read, the first would be
// printed and the read's dropped (the driver keeps one pending error).
void ReadWithAnErrorPending() {
  korvo::Fbo fbo = korvo::NewFbo(4, 2);
  fbo.AddUint32Tex(0);
  testing::internal::CaptureStdout();
  glEnable(0x1234);  // invalid enum, left pending
  std::vector<std::uint32_t> values = fbo.ReadUint32(3);
  std::string out = testing::internal::GetCapturedStdout();
  EchoAndExit(out, values == std::vector<std::uint32_t>(8, 0));
}

TEST_F(FboTest, ReadReportsAnErrorPendingBeforeItApartFromItsOwn) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(ReadWithAnErrorPending(), testing::ExitedWithCode(0),
              "\\[OpenGL error 1280 \\( invalid enum \\)\nOpenGL error 128[12] \\( invalid [a-z]+ \\)\n\\]");
}

}  // namespace
