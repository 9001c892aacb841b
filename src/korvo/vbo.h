// Vertex arrays with a fixed set of sixteen vertex buffers; buffer i feeds
// vertex attribute i. The viewer's axis lines are drawn through one.
#pragma once

#include <array>
#include <span>

#include "korvo/gl.h"
#include "korvo/result.h"

namespace korvo {

// A GL vertex array and its buffers, held by value: copies share the GL
// objects, which are never deleted.
struct Vao {
  static constexpr int kNumVbos = 16;

  std::array<GLuint, kNumVbos> vbos{};  // buffer i feeds attribute i
  GLuint ibo = 0;                       // set aside for indices; never bound
  GLuint vao = 0;
  int Numindices = 0;

  // Replaces the whole content of buffer index with data (static-draw hint)
  // and feeds attribute index from it as tightly packed vectors of elements
  // floats (1 to 4). Fails with "VBO index out of range (max 15, asked for
  // <index>)" and touches nothing when index is outside 0..15. GL errors
  // (for instance elements outside 1..4) are reported by DumpErr only. The
  // vertex array and the buffer stay bound. Needs a current GL context.
  Status AddVbof(int index, std::span<const float> data, int elements);

  // Binds the vertex array. Needs a current GL context.
  void Bind() const;
};

// Creates a vertex array with its sixteen buffers and the index buffer; the
// vertex array stays bound. Needs a current GL context.
Vao NewVao();

}  // namespace korvo
