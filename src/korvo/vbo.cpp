// Vertex arrays and the buffers that feed their attributes.
#include "korvo/vbo.h"

#include <cstdio>

#include "korvo/err.h"

namespace korvo {

// Creates a vertex array with its buffers and fills them one attribute at a time; AddVbof uses the
// names NewVao generated, so NewVao must run first.
Vao NewVao() {
  Vao result;
  glGenVertexArrays(1, &result.vao);
  DumpErr();
  glBindVertexArray(result.vao);
  DumpErr();
  for (GLuint& vbo : result.vbos) {
    glGenBuffers(1, &vbo);
    DumpErr();
  }
  glGenBuffers(1, &result.ibo);
  DumpErr();
  return result;
}

Status Vao::AddVbof(int index, std::span<const float> data, int elements) {
  if (index < 0 || index >= kNumVbos) {
    // The longest text, for index -2147483648, takes 54 characters and fits.
    char message[80];
    std::snprintf(message, sizeof message, "VBO index out of range (max %d, asked for %d)", kNumVbos - 1, index);
    return Fail(message);
  }
  glBindVertexArray(vao);
  DumpErr();
  glBindBuffer(GL_ARRAY_BUFFER, vbos[index]);
  DumpErr();
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(data.size_bytes()), data.data(), GL_STATIC_DRAW);
  DumpErr();
  glEnableVertexAttribArray(index);
  DumpErr();
  // Records the buffer now bound to GL_ARRAY_BUFFER, so both binds must come earlier; with stride
  // 0, 2 elements advance 8 bytes per vertex.
  glVertexAttribPointer(index, elements, GL_FLOAT, GL_FALSE, 0, nullptr);
  DumpErr();
  return {};
}

void Vao::Bind() const { glBindVertexArray(vao); }

}  // namespace korvo
