// Followed series: appending to them and growing their GL buffers, and the
// plots' counts and pick ranges after.
#include "graph/draw/followed_series.h"

#include <algorithm>

#include "korvo/err.h"
#include "korvo/gl.h"

namespace graph {

namespace {

// The smallest capacity a grown buffer gets, in values.
constexpr uint64_t kFirstCapacity = 1024;

// Points every plot channel that reads series at buffer instead.
void RepointPlots(const Chart& chart, const DataSeries& series, GLuint buffer) {
  for (const Plot& plot : chart.Plots) {
    if (!plot.vaoGenerated) continue;
    for (size_t k = 0; k < plot.Values.size(); ++k) {
      auto found = chart.Data.find(plot.Values[k]);
      if (found == chart.Data.end() || found->second.get() != &series) continue;
      // glVertexAttribPointer tied attribute k + 1 to the binding of the
      // same index, with the stride of one float.
      glVertexArrayVertexBuffer(plot.vao, GLuint(k + 1), buffer, 0, sizeof(float));
    }
  }
}

void Append(Chart& chart, FollowedSeries& series, std::span<const float> values, AppendCounters& counters) {
  for (float value : values) series.range.Add(value);
  if (!series.vboGenerated) {
    series.data.insert(series.data.end(), values.begin(), values.end());
    return;
  }
  if (values.empty()) return;
  const uint64_t needed = series.uploaded + values.size();
  GLint64 bytes = 0;
  glGetNamedBufferParameteri64v(series.vbo, GL_BUFFER_SIZE, &bytes);
  const uint64_t capacity = uint64_t(bytes) / sizeof(float);
  if (needed > capacity) {
    const uint64_t grown = std::max({needed, capacity * 2, kFirstCapacity});
    GLuint bigger = 0;
    glCreateBuffers(1, &bigger);
    glNamedBufferData(bigger, GLsizeiptr(grown * sizeof(float)), nullptr, GL_DYNAMIC_DRAW);
    if (series.uploaded > 0)
      glCopyNamedBufferSubData(series.vbo, bigger, 0, 0, GLsizeiptr(series.uploaded * sizeof(float)));
    counters.copiedbytes += series.uploaded * sizeof(float);
    ++counters.grownbuffers;
    RepointPlots(chart, series, bigger);
    glDeleteBuffers(1, &series.vbo);
    series.vbo = bigger;
  }
  glNamedBufferSubData(series.vbo, GLintptr(series.uploaded * sizeof(float)), GLsizeiptr(values.size() * sizeof(float)),
                       values.data());
  counters.uploadedbytes += values.size() * sizeof(float);
  series.uploaded = needed;
  series.order.Extend(values);
  korvo::DumpErr();
}

}  // namespace

void AppendBatch(Chart& chart, size_t sourceindex, const FollowBatch& batch, AppendCounters& counters) {
  for (auto& [name, entry] : chart.Data) {
    auto* series = dynamic_cast<FollowedSeries*>(entry.get());
    if (series == nullptr || series->source != sourceindex) continue;
    if (batch.restart) {
      series->data.clear();
      series->uploaded = 0;
      series->range = {};
      series->order = AscendingIndex::Of({});
    }
    const std::vector<float>* values = series->column == FollowedSeries::kRowNumbers ? &batch.rownumbers
                                       : series->column < batch.columns.size()        ? &batch.columns[series->column]
                                                                                      : nullptr;
    if (values) Append(chart, *series, *values, counters);
  }
}

uint64_t PointCount(const Plot& plot, const SeriesMap& data) {
  uint64_t count = 0;
  bool anyArray = false;
  for (size_t k = 0; k < plot.Values.size(); ++k) {
    auto found = data.find(plot.Values[k]);
    if (found == data.end()) continue;
    const uint64_t values = found->second->NumValues();
    if (k == 0 || values < count) count = values;
    anyArray = anyArray || dynamic_cast<const DataSeriesConst*>(found->second.get()) == nullptr;
  }
  if (count > 0 && !anyArray) count = 1;
  return count;
}

void UpdatePlots(Chart& chart) {
  uint64_t next = 1;
  for (Plot& plot : chart.Plots) {
    plot.NumData = PointCount(plot, chart.Data);
    plot.startuid = next;
    next += plot.NumData;
  }
}

}  // namespace graph
