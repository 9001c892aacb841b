// Followed series: appending to them and growing their GL buffers, and the
// plots' counts and pick ranges after.
#include "graph/draw/followed_series.h"

#include <algorithm>
#include <span>
#include <utility>
#include <vector>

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

// Makes series' buffer hold at least needed values, keeping the ones it
// holds; false, with the series as it was, when the memory check or the
// driver refuses the grown buffer.
bool Reserve(Chart& chart, FollowedSeries& series, uint64_t needed, AppendCounters& counters) {
  GLint64 bytes = 0;
  glGetNamedBufferParameteri64v(series.vbo, GL_BUFFER_SIZE, &bytes);
  const uint64_t capacity = uint64_t(bytes) / sizeof(float);
  if (needed <= capacity) return true;
  const uint64_t grown = std::max({needed, capacity * 2, kFirstCapacity});
  if (!series.canHold(grown * sizeof(float))) return false;
  GLuint bigger = 0;
  glCreateBuffers(1, &bigger);
  glNamedBufferData(bigger, GLsizeiptr(grown * sizeof(float)), nullptr, GL_DYNAMIC_DRAW);
  GLint64 stored = 0;
  glGetNamedBufferParameteri64v(bigger, GL_BUFFER_SIZE, &stored);
  if (uint64_t(stored) != grown * sizeof(float)) {
    // The driver refused the storage: its GL_OUT_OF_MEMORY is answered
    // here, and is no fault to count towards ending the run.
    while (glGetError() != GL_NO_ERROR) {
    }
    glDeleteBuffers(1, &bigger);
    return false;
  }
  if (series.uploaded > 0)
    glCopyNamedBufferSubData(series.vbo, bigger, 0, 0, GLsizeiptr(series.uploaded * sizeof(float)));
  counters.copiedbytes += series.uploaded * sizeof(float);
  ++counters.grownbuffers;
  RepointPlots(chart, series, bigger);
  glDeleteBuffers(1, &series.vbo);
  series.vbo = bigger;
  return true;
}

// Appends values to series, whose buffer (if it has one) holds room for
// them (Reserve).
void Append(FollowedSeries& series, std::span<const float> values, AppendCounters& counters) {
  for (float value : values) series.range.Add(value);
  if (!series.vboGenerated) {
    series.data.insert(series.data.end(), values.begin(), values.end());
    return;
  }
  if (values.empty()) return;
  glNamedBufferSubData(series.vbo, GLintptr(series.uploaded * sizeof(float)), GLsizeiptr(values.size() * sizeof(float)),
                       values.data());
  counters.uploadedbytes += values.size() * sizeof(float);
  series.uploaded += values.size();
  series.order.Extend(values);
  korvo::DumpErr();
}

}  // namespace

bool AppendBatch(Chart& chart, size_t sourceindex, const FollowBatch& batch, AppendCounters& counters) {
  std::vector<std::pair<FollowedSeries*, const std::vector<float>*>> targets;
  for (auto& [name, entry] : chart.Data) {
    auto* series = dynamic_cast<FollowedSeries*>(entry.get());
    if (series == nullptr || series->source != sourceindex) continue;
    if (series->stopped) return true;
    const std::vector<float>* values = series->column == FollowedSeries::kRowNumbers ? &batch.rownumbers
                                       : series->column < batch.columns.size()        ? &batch.columns[series->column]
                                                                                      : nullptr;
    targets.emplace_back(series, values);
  }
  // Every buffer is made large enough before any value goes in, so that a
  // refusal leaves all the source's series as they were.
  for (auto& [series, values] : targets) {
    if (!series->vboGenerated || values == nullptr) continue;
    const uint64_t needed = (batch.restart ? 0 : series->uploaded) + values->size();
    if (Reserve(chart, *series, needed, counters)) continue;
    for (auto& [stopping, unused] : targets) stopping->stopped = true;
    return false;
  }
  for (auto& [series, values] : targets) {
    if (batch.restart) {
      series->data.clear();
      series->uploaded = 0;
      series->range = {};
      series->order = AscendingIndex::Of({});
    }
    if (values) Append(*series, *values, counters);
  }
  return true;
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
