// Data series and their GL buffers, against the real driver.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <vector>

#include "gl_context.h"
#include "graph/data/series.h"

namespace {

using SeriesTest = GlTest;

// The buffer's contents, read back from GL.
std::vector<float> BufferContents(uint32_t buffer) {
  GLint size = -1;
  glBindBuffer(GL_ARRAY_BUFFER, buffer);
  glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &size);
  std::vector<float> values(size > 0 ? size / sizeof(float) : 0);
  if (size > 0) glGetBufferSubData(GL_ARRAY_BUFFER, 0, size, values.data());
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  EXPECT_EQ(size % sizeof(float), 0u);
  return values;
}

GLint Bound(GLenum binding) {
  GLint name = -1;
  glGetIntegerv(binding, &name);
  return name;
}

TEST_F(SeriesTest, ArrUploadsItsValuesOnce) {
  graph::DataSeriesArr series({1.5f, -2.0f, 3.25f});
  EXPECT_EQ(series.NumValues(), 3u);
  EXPECT_FALSE(series.vboGenerated);

  GLuint vao = 0;
  glGenVertexArrays(1, &vao);
  glBindVertexArray(vao);
  series.SetupVBO();
  EXPECT_TRUE(series.vboGenerated);
  EXPECT_NE(series.vbo, 0u);
  EXPECT_TRUE(glIsBuffer(series.vbo));
  EXPECT_EQ(Bound(GL_VERTEX_ARRAY_BINDING), 0);  // the caller's vertex array is unbound
  EXPECT_EQ(Bound(GL_ARRAY_BUFFER_BINDING), 0);
  EXPECT_EQ(series.VBO(), series.vbo);
  EXPECT_EQ(BufferContents(series.vbo), (std::vector<float>{1.5f, -2.0f, 3.25f}));

  // A second call makes no buffer and does not refill the first.
  uint32_t first = series.vbo;
  series.data = {9.0f};
  series.SetupVBO();
  EXPECT_EQ(series.vbo, first);
  EXPECT_EQ(BufferContents(first), (std::vector<float>{1.5f, -2.0f, 3.25f}));
  GLuint next = 0;
  glGenBuffers(1, &next);
  EXPECT_EQ(next, first + 1);  // no name was taken in between
}

// A point's value, as the readout asks for it, comes from the list before
// the upload and from the buffer after it, bit for bit; the range gathered
// at construction outlives the list.
TEST_F(SeriesTest, ValueAtBeforeAndAfterTheUploadAndTheRangeStays) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const std::vector<float> values{150.25f, -0.0f, nan, 1e-45f, -3.25e38f};
  graph::DataSeriesArr series(values);
  for (uint64_t i = 0; i < values.size(); ++i)
    EXPECT_EQ(std::bit_cast<uint32_t>(series.ValueAt(i)), std::bit_cast<uint32_t>(values[i])) << i;
  series.SetupVBO();
  ASSERT_TRUE(series.data.empty());
  for (uint64_t i = 0; i < values.size(); ++i)
    EXPECT_EQ(std::bit_cast<uint32_t>(series.ValueAt(i)), std::bit_cast<uint32_t>(values[i])) << i;
  EXPECT_EQ(series.Range().min, -3.25e38f);
  EXPECT_EQ(series.Range().max, 150.25f);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

  graph::DataSeriesConst constant(-7.25f);
  constant.SetupVBO();
  EXPECT_EQ(constant.ValueAt(123456), -7.25f);
}

// The values live on in the buffer alone: the list is released, its
// storage returned, and the count stays what was uploaded.
TEST_F(SeriesTest, ArrReleasesItsValuesOnceUploadedAndKeepsItsCount) {
  graph::DataSeriesArr series(std::vector<float>(1000, 2.5f));
  series.SetupVBO();
  EXPECT_TRUE(series.AllValues().empty());
  EXPECT_EQ(series.data.capacity(), 0u);
  EXPECT_EQ(series.NumValues(), 1000u);
  EXPECT_EQ(BufferContents(series.vbo), std::vector<float>(1000, 2.5f));
}

TEST_F(SeriesTest, ConstHoldsExactlyOneValue) {
  graph::DataSeriesConst series(4.5f);
  EXPECT_EQ(series.NumValues(), 4294967295u);
  series.SetupVBO();
  EXPECT_NE(series.VBO(), 0u);
  EXPECT_EQ(series.VBO(), series.dummy.vbo);
  EXPECT_EQ(BufferContents(series.VBO()), std::vector<float>{4.5f});

  // A later value replaces the list but not the uploaded buffer.
  uint32_t first = series.VBO();
  series.value = 7.0f;
  series.SetupVBO();
  EXPECT_EQ(series.VBO(), first);
  EXPECT_EQ(series.dummy.data, std::vector<float>{7.0f});
  EXPECT_EQ(BufferContents(first), std::vector<float>{4.5f});
  EXPECT_EQ(graph::DataSeriesConst(-1e30f).NumValues(), 4294967295u);
}

TEST_F(SeriesTest, EmptyArrGetsAnEmptyBuffer) {
  graph::DataSeriesArr series;
  series.SetupVBO();
  EXPECT_TRUE(series.vboGenerated);
  EXPECT_TRUE(glIsBuffer(series.vbo));
  EXPECT_EQ(BufferContents(series.vbo), std::vector<float>{});
}

TEST_F(SeriesTest, VboBeforeSetupSaysSoAndGivesZero) {
  graph::DataSeriesArr arr({1.0f});
  graph::DataSeriesConst constant(2.0f);
  testing::internal::CaptureStdout();
  EXPECT_EQ(arr.VBO(), 0u);
  EXPECT_EQ(constant.VBO(), 0u);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Trying to use VBO without inititalizing!\nTrying to use VBO without inititalizing!\n");
}

}  // namespace
