// Data series and their GL buffers.
#include "graph/data/series.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

namespace {

// Of equal values, Add keeps the one seen first; only the two zeros are
// equal yet differ, so a zero end of the range takes the first zero's sign.
float FirstZero(const std::vector<float>& values) {
  return *std::find(values.begin(), values.end(), 0.0f);
}

}  // namespace

FiniteRange FiniteRangeOf(const std::vector<float>& values) {
  FiniteRange range;
  size_t i = 0;
#if defined(__SSE2__)
  // Four lanes at a time: a loaded column is gathered here once, and one
  // value at a time took a sixth of the time of loading it. Values that are
  // not finite stand as +inf for the minimum and -inf for the maximum.
  const __m128i magnitude = _mm_set1_epi32(0x7fffffff);
  const __m128i infinity = _mm_set1_epi32(0x7f800000);
  const __m128 plusInf = _mm_set1_ps(range.min);
  const __m128 minusInf = _mm_set1_ps(range.max);
  __m128 low = plusInf;
  __m128 high = minusInf;
  for (; i + 4 <= values.size(); i += 4) {
    __m128 v = _mm_loadu_ps(values.data() + i);
    __m128 finite = _mm_castsi128_ps(_mm_cmplt_epi32(_mm_and_si128(_mm_castps_si128(v), magnitude), infinity));
    low = _mm_min_ps(low, _mm_or_ps(_mm_and_ps(finite, v), _mm_andnot_ps(finite, plusInf)));
    high = _mm_max_ps(high, _mm_or_ps(_mm_and_ps(finite, v), _mm_andnot_ps(finite, minusInf)));
  }
  float lows[4], highs[4];
  _mm_storeu_ps(lows, low);
  _mm_storeu_ps(highs, high);
  for (int lane = 0; lane < 4; ++lane) {
    range.min = std::min(range.min, lows[lane]);
    range.max = std::max(range.max, highs[lane]);
  }
#endif
  for (; i < values.size(); ++i) range.Add(values[i]);
  if (range.min == 0) range.min = FirstZero(values);
  if (range.max == 0) range.max = FirstZero(values);
  return range;
}

bool HeapCanGive(size_t bytes) {
  void* block = std::malloc(bytes);
  std::free(block);
  return block != nullptr || bytes == 0;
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
  const size_t bytes = values.size() * sizeof(float);
  outOfMemory = !canHold(bytes);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(outOfMemory ? 0 : bytes),
               outOfMemory ? nullptr : values.data(), GL_STATIC_DRAW);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  // Reported here rather than at the next report: a failed upload (a long
  // series the driver has no memory for) then shows the upload's call
  // stack, and an error in the plot's setup right after is not lost behind
  // it (the driver keeps one pending error and drops later ones).
  korvo::DumpErr();
  // A driver that refused the storage leaves the buffer without it.
  GLint64 stored = 0;
  glGetNamedBufferParameteri64v(vbo, GL_BUFFER_SIZE, &stored);
  outOfMemory = outOfMemory || uint64_t(stored) != bytes;
  uploaded = outOfMemory ? 0 : values.size();
  try {
    if (!outOfMemory) order = AscendingIndex::Of(values);
  } catch (const std::bad_alloc&) {
    // Without the index the plot is drawn whole, which needs none.
    order = AscendingIndex();
  }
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
