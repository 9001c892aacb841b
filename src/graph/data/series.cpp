// Data series and their GL buffers.
#include "graph/data/series.h"

#include <algorithm>
#include <cmath>

#include "korvo/err.h"
#include "korvo/gl.h"
#include "korvo/print.h"

namespace graph {

void FiniteRange::Add(float value) {
  if (!std::isfinite(value)) return;
  min = std::min(min, value);
  max = std::max(max, value);
}

void FiniteRange::Add(const FiniteRange& other) {
  if (other.Empty()) return;
  min = std::min(min, other.min);
  max = std::max(max, other.max);
}

FiniteRange FiniteRangeOf(const std::vector<float>& values) {
  FiniteRange range;
  for (float value : values) range.Add(value);
  return range;
}

void DataSeriesArr::SetupVBO() {
  if (vboGenerated) return;
  // Unbind any vertex array first so the buffer binding below cannot change
  // a plot's vertex array state.
  glBindVertexArray(0);
  GLuint name = 0;
  glGenBuffers(1, &name);
  vbo = name;
  glBindBuffer(GL_ARRAY_BUFFER, vbo);
  const std::vector<float>& values = AllValues();
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(values.size() * sizeof(float)), values.data(),
               GL_STATIC_DRAW);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  // Reported here rather than at the next report: a failed upload (a long
  // series the driver has no memory for) then shows the upload's call
  // stack, and an error in the plot's setup right after is not lost behind
  // it (the driver keeps one pending error and drops later ones).
  korvo::DumpErr();
  uploaded = values.size();
  order = AscendingIndex::Of(values);
  std::vector<float>().swap(data);
  vboGenerated = true;
}

uint32_t DataSeriesArr::VBO() const {
  if (vboGenerated) return vbo;
  korvo::Println("Trying to use VBO without inititalizing!");
  return 0;
}

float DataSeriesArr::ValueAt(uint64_t index) const {
  if (!vboGenerated) return data[index];
  float value = 0;
  glGetNamedBufferSubData(vbo, GLintptr(index * sizeof(float)), sizeof(float), &value);
  korvo::DumpErr();
  return value;
}

FiniteRange DataSeriesConst::Range() const {
  FiniteRange range;
  range.Add(value);
  return range;
}

void DataSeriesConst::SetupVBO() {
  dummy.data = {value};
  dummy.SetupVBO();
}

}  // namespace graph
