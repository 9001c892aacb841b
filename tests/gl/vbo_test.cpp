// Vertex arrays on the real driver: the sixteen buffers, filling them, the
// out-of-range error, and a buffer actually feeding its attribute.
#include <gtest/gtest.h>

#include <set>

#include "gl_context.h"
#include "korvo/assets.h"
#include "korvo/err.h"
#include "korvo/fbo.h"
#include "korvo/shader.h"
#include "korvo/vbo.h"

namespace {

using VaoTest = GlTest;

GLint Integer(GLenum what) {
  GLint value = -1;
  glGetIntegerv(what, &value);
  return value;
}

GLint Attribute(GLuint index, GLenum what) {
  GLint value = -1;
  glGetVertexAttribiv(index, what, &value);
  return value;
}

GLint BufferSize(GLuint buffer) {
  GLint size = -1;
  glGetNamedBufferParameteriv(buffer, GL_BUFFER_SIZE, &size);
  return size;
}

TEST_F(VaoTest, NewVaoMakesSixteenBuffersAndAnIndexBufferAndStaysBound) {
  korvo::Vao vao = korvo::NewVao();
  EXPECT_NE(vao.vao, 0u);
  EXPECT_EQ(GLuint(Integer(GL_VERTEX_ARRAY_BINDING)), vao.vao);
  std::set<GLuint> names(vao.vbos.begin(), vao.vbos.end());
  names.insert(vao.ibo);
  EXPECT_EQ(names.size(), 17u);
  EXPECT_FALSE(names.contains(0));
  EXPECT_EQ(vao.Numindices, 0);
}

TEST_F(VaoTest, IndexOutsideTheSixteenBuffersIsAnErrorAndBindsNothing) {
  korvo::Vao vao = korvo::NewVao();
  const float data[] = {1, 2, 3};
  for (int index : {16, -1, 1000}) {
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    korvo::Status status = vao.AddVbof(index, data, 3);
    ASSERT_FALSE(status.has_value());
    EXPECT_EQ(status.error().text, "VBO index out of range (max 15, asked for " + std::to_string(index) + ")");
    EXPECT_EQ(Integer(GL_VERTEX_ARRAY_BINDING), 0);
    EXPECT_EQ(Integer(GL_ARRAY_BUFFER_BINDING), 0);
  }
}

TEST_F(VaoTest, AddVbofFillsTheBufferAndFeedsTheAttributeOfTheSameNumber) {
  korvo::Vao vao = korvo::NewVao();
  glBindVertexArray(0);
  const float six[] = {1, 2, 3, 4, 5, 6};
  ASSERT_TRUE(vao.AddVbof(15, six, 2).has_value());
  EXPECT_EQ(GLuint(Integer(GL_VERTEX_ARRAY_BINDING)), vao.vao);
  EXPECT_EQ(GLuint(Integer(GL_ARRAY_BUFFER_BINDING)), vao.vbos[15]);
  EXPECT_EQ(BufferSize(vao.vbos[15]), 24);
  EXPECT_EQ(Attribute(15, GL_VERTEX_ATTRIB_ARRAY_ENABLED), GL_TRUE);
  EXPECT_EQ(Attribute(15, GL_VERTEX_ATTRIB_ARRAY_SIZE), 2);
  EXPECT_EQ(Attribute(15, GL_VERTEX_ATTRIB_ARRAY_TYPE), GL_FLOAT);
  EXPECT_EQ(Attribute(15, GL_VERTEX_ATTRIB_ARRAY_STRIDE), 0);
  EXPECT_EQ(GLuint(Attribute(15, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING)), vao.vbos[15]);

  // Each call replaces the whole content; an empty list leaves zero bytes
  // and the attribute still enabled.
  ASSERT_TRUE(vao.AddVbof(15, std::span<const float>(six, 3), 3).has_value());
  EXPECT_EQ(BufferSize(vao.vbos[15]), 12);
  ASSERT_TRUE(vao.AddVbof(0, {}, 1).has_value());
  EXPECT_EQ(BufferSize(vao.vbos[0]), 0);
  EXPECT_EQ(Attribute(0, GL_VERTEX_ATTRIB_ARRAY_ENABLED), GL_TRUE);
}

// Buffer 1 with three floats per vertex feeds a vec3 at location 1, as the
// axis lines use it: each point lands on its pixel, and the third
// component reaches the shader (z = 2 is clipped).
TEST_F(VaoTest, ThreeComponentBufferFeedsAVec3Attribute) {
  korvo::HardcodeAsset("shader", "lib.xs", "");
  korvo::HardcodeAsset("shader", "vaopoints.vs", R"(#version 420
layout(location = 1) in vec3 pos;
flat out uint id;
void main() {
  gl_Position = vec4(pos, 1.0);
  gl_PointSize = 1.0;
  id = uint(gl_VertexID) + 1u;
}
)");
  korvo::HardcodeAsset("shader", "vaopoints.fs", R"(#version 420
flat in uint id;
layout(location = 0) out uint outid;
void main() { outid = id; }
)");
  auto program = korvo::NamedShader("vaopoints");
  ASSERT_TRUE(program.has_value());
  korvo::Fbo target = korvo::NewFbo(8, 8);
  target.AddUint32Tex(0);
  target.RenderTarget();
  target.Clear();

  // Pixel centres of an 8 x 8 target: ndc = (2 * (p + 0.5) / 8) - 1.
  auto ndc = [](int p) { return (2.0f * (p + 0.5f) / 8.0f) - 1.0f; };
  const float points[] = {ndc(1), ndc(2), 0.5f, ndc(6), ndc(5), -0.5f, ndc(3), ndc(3), 2.0f};
  korvo::Vao vao = korvo::NewVao();
  ASSERT_TRUE(vao.AddVbof(1, points, 3).has_value());
  program->Use();
  vao.Bind();
  glDrawArrays(GL_POINTS, 0, 3);
  std::vector<std::uint32_t> ids = target.ReadUint32(0);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glUseProgram(0);

  std::vector<std::uint32_t> expected(64, 0);
  expected[2 * 8 + 1] = 1;
  expected[5 * 8 + 6] = 2;
  EXPECT_EQ(ids, expected);
}

// A GL error from AddVbof (elements outside 1..4) is reported by DumpErr
// and the call still succeeds. Runs in a child, since reported errors count
// towards the stop at the third; the child echoes its output to standard
// error and exits 0 only if the call succeeded with one reported error.
void AddFiveElementVectors() {
  korvo::Vao vao = korvo::NewVao();
  const float data[] = {1, 2, 3, 4, 5};
  testing::internal::CaptureStdout();
  bool ok = vao.AddVbof(2, data, 5).has_value();
  std::string out = testing::internal::GetCapturedStdout();
  std::fprintf(stderr, "[%s]\n", out.c_str());
  std::exit(ok && korvo::ReportedGlErrors() == 1 ? 0 : 1);
}

TEST_F(VaoTest, GlErrorIsReportedNotReturned) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(AddFiveElementVectors(), testing::ExitedWithCode(0),
              "\\[OpenGL error 1281 \\( invalid value \\)\n\\]");
}

}  // namespace
