// Log copies of series: making them from the series' buffers chunk by
// chunk, extending them, and binding them to the plots' vertex arrays.
#include "graph/draw/log_series.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "korvo/err.h"
#include "korvo/escape.h"
#include "korvo/gl.h"
#include "korvo/print.h"

namespace graph {

namespace {

// Channel positions in Plot::Values.
constexpr size_t kX = 0, kY = 1, kCY = 8, kMinY = 9, kMaxY = 10;

// Values converted at a time: the copy needs no second whole column on
// the CPU, only this much.
constexpr uint64_t kChunkValues = uint64_t(1) << 16;

void SayLeftOut(const std::string& name, const std::string& count) {
  korvo::Println(korvo::EscapeName(name) + ":", count, "values not above 0 left out of the log axis");
}

// Converts values first..end of the series' buffer into the copy's
// buffer, growing the copy's range and index; returns how many were not
// above 0.
uint64_t Convert(GLuint from, uint64_t first, uint64_t end, DataSeriesArr& copy) {
  uint64_t nonpositive = 0;
  std::vector<float> chunk;
  for (uint64_t at = first; at < end; at += kChunkValues) {
    const uint64_t count = std::min(kChunkValues, end - at);
    chunk.resize(count);
    glGetNamedBufferSubData(from, GLintptr(at * sizeof(float)), GLsizeiptr(count * sizeof(float)), chunk.data());
    for (float& value : chunk) {
      if (value <= 0) ++nonpositive;
      value = LogValue(value);
    }
    glNamedBufferSubData(copy.vbo, GLintptr(at * sizeof(float)), GLsizeiptr(count * sizeof(float)), chunk.data());
    copy.range.Add(FiniteRangeOf(chunk));
    copy.order.Extend(chunk);
  }
  return nonpositive;
}

// Makes the copy's buffer hold at least values values, keeping the first
// kept ones (a grown followed series grows its copy the same way).
void Reserve(DataSeriesArr& copy, uint64_t values, uint64_t kept) {
  GLint64 bytes = 0;
  if (copy.vbo != 0) glGetNamedBufferParameteri64v(copy.vbo, GL_BUFFER_SIZE, &bytes);
  const uint64_t capacity = uint64_t(bytes) / sizeof(float);
  if (copy.vbo != 0 && values <= capacity) return;
  const uint64_t grown = copy.vbo == 0 ? values : std::max(values, capacity * 2);
  GLuint bigger = 0;
  glCreateBuffers(1, &bigger);
  glNamedBufferData(bigger, GLsizeiptr(grown * sizeof(float)), nullptr, GL_STATIC_DRAW);
  if (kept > 0) glCopyNamedBufferSubData(copy.vbo, bigger, 0, 0, GLsizeiptr(kept * sizeof(float)));
  if (copy.vbo != 0) glDeleteBuffers(1, &copy.vbo);
  copy.vbo = bigger;
}

// The copy of a series of values, made or brought up to its length.
const DataSeries* ArrayCopy(std::unique_ptr<DataSeries>& slot, const std::string& name, const DataSeriesArr& series) {
  if (!series.vboGenerated) return nullptr;
  const bool made = slot == nullptr;
  if (made) {
    auto copy = std::make_unique<DataSeriesArr>();
    copy->order = AscendingIndex::Of({});
    copy->vboGenerated = true;
    slot = std::move(copy);
  }
  auto& copy = static_cast<DataSeriesArr&>(*slot);
  // A followed series that started over is copied again from its start.
  if (series.uploaded < copy.uploaded) {
    copy.uploaded = 0;
    copy.range = {};
    copy.order = AscendingIndex::Of({});
  }
  if (made || series.uploaded > copy.uploaded) {
    Reserve(copy, series.uploaded, copy.uploaded);
    const uint64_t nonpositive = Convert(series.vbo, copy.uploaded, series.uploaded, copy);
    copy.uploaded = series.uploaded;
    korvo::DumpErr();
    if (made && nonpositive > 0) SayLeftOut(name, std::to_string(nonpositive));
  }
  return &copy;
}

// The copy of whatever series name stands for; null when it has none.
const DataSeries* CopyOf(Chart& chart, const std::string& name, const DataSeries& series) {
  std::unique_ptr<DataSeries>& slot = chart.LogData[name];
  if (const auto* values = dynamic_cast<const DataSeriesArr*>(&series)) return ArrayCopy(slot, name, *values);
  const auto* constant = dynamic_cast<const DataSeriesConst*>(&series);
  if (constant == nullptr) return nullptr;
  if (slot == nullptr) {
    auto copy = std::make_unique<DataSeriesConst>(LogValue(constant->value));
    copy->SetupVBO();
    slot = std::move(copy);
    if (!(constant->value > 0) && !std::isnan(constant->value)) SayLeftOut(name, "all");
  }
  return slot.get();
}

}  // namespace

float LogValue(float value) {
  if (!(value > 0)) return std::numeric_limits<float>::quiet_NaN();
  return float(std::log10(double(value)));
}

bool LogChannel(const std::string& style, size_t k, const LogAxes& axes) {
  if (k == kX) return axes.x;
  if (k == kY) return axes.y;
  return axes.y && style == "Candle" && (k == kCY || k == kMinY || k == kMaxY);
}

void SyncLogAxes(Chart& chart, const LogAxes& axes) {
  const bool any = axes.x || axes.y;
  if (!any && std::all_of(chart.Plots.begin(), chart.Plots.end(), [](const Plot& p) { return p.drawn.empty(); }))
    return;
  for (Plot& plot : chart.Plots) {
    if (!plot.vaoGenerated || (!any && plot.drawn.empty())) continue;
    plot.drawn.resize(plot.Values.size(), nullptr);
    for (size_t k = 0; k < plot.Values.size(); ++k) {
      auto found = chart.Data.find(plot.Values[k]);
      if (found == chart.Data.end()) continue;  // the attribute reads 0 either way
      const DataSeries* drawn = nullptr;
      if (LogChannel(plot.Style, k, axes)) drawn = CopyOf(chart, found->first, *found->second);
      if (drawn == nullptr && plot.drawn[k] == nullptr) continue;  // as SetupVAO bound it
      plot.drawn[k] = drawn;
      // Bound again in every frame: a followed series that grew may have
      // pointed the channel at its own new buffer, and a copy that grew
      // has a new one.
      const DataSeries& bound = drawn ? *drawn : *found->second;
      glVertexArrayVertexBuffer(plot.vao, GLuint(k + 1), bound.VBO(), 0, sizeof(float));
    }
    if (!any) plot.drawn.clear();
  }
  korvo::DumpErr();
}

}  // namespace graph
