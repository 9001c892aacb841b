// Plots: vertex array set-up, point counts, pick identifier ranges and the
// one draw call per plot.
#include "graph/draw/plot.h"

#include "korvo/escape.h"
#include "korvo/print.h"

namespace graph {

namespace {

// The pick identifier counter, shared by every plot of the run; 0 is "no
// point", so identifiers start at 1.
uint64_t nextuid = 1;

// A divisor that never advances within a draw: every point, in every
// instance, reads the constant's one value.
constexpr GLuint kConstantDivisor = 4294967295u;

}  // namespace

uint64_t uidcount() { return nextuid; }

const DataSeries* DrawnSeries(const Plot& plot, const SeriesMap& data, size_t k) {
  if (k < plot.drawn.size() && plot.drawn[k] != nullptr) return plot.drawn[k];
  if (k >= plot.Values.size()) return nullptr;
  auto found = data.find(plot.Values[k]);
  return found == data.end() ? nullptr : found->second.get();
}

void Plot::SetupVAO(SeriesMap& data) {
  if (vaoGenerated) return;
  instanced = Style == "Scatter" || Style == "Candle";

  // Making a buffer leaves no vertex array bound, so all buffers come first.
  for (const std::string& name : Values)
    if (auto found = data.find(name); found != data.end()) found->second->SetupVBO();

  glGenVertexArrays(1, &vao);
  glBindVertexArray(vao);

  bool anyArray = false;
  for (size_t k = 0; k < Values.size(); ++k) {
    GLuint location = GLuint(k + 1);
    auto found = data.find(Values[k]);
    if (found == data.end()) {
      korvo::Println("No data for", korvo::EscapeName(Values[k]));
      continue;
    }
    DataSeries& series = *found->second;
    uint64_t count = series.NumValues();
    if (k == 0 || count < NumData) NumData = count;

    glBindBuffer(GL_ARRAY_BUFFER, series.VBO());
    glEnableVertexAttribArray(location);
    glVertexAttribPointer(location, 1, GL_FLOAT, GL_FALSE, 0, nullptr);
    if (auto* values = dynamic_cast<DataSeriesArr*>(&series); values && values->outOfMemory) outOfMemory = true;
    bool constant = dynamic_cast<DataSeriesConst*>(&series) != nullptr;
    if (constant)
      glVertexAttribDivisor(location, kConstantDivisor);
    else if (instanced)
      glVertexAttribDivisor(location, 1);
    anyArray = anyArray || !constant;
  }
  // Constants have no length of their own; a plot made of constants alone
  // has exactly one value per channel, so it is one point, not 2^32 - 1.
  if (NumData > 0 && !anyArray) NumData = 1;
  if (outOfMemory) NumData = 0;

  vaoGenerated = true;
  startuid = nextuid;
  nextuid += NumData;
}

void Plot::Draw() const {
  if (!vaoGenerated) {
    korvo::Println("Trying to use Plot without initializing!");
    return;
  }
  glBindVertexArray(vao);
  GLsizei count = GLsizei(NumData);
  if (Style == "Scatter")
    glDrawArraysInstanced(GL_TRIANGLE_FAN, 0, 4, count);
  else if (Style == "Candle")
    glDrawArraysInstanced(GL_TRIANGLES, 0, 12, count);
  else if (Style == "Line")
    glDrawArrays(GL_LINE_STRIP, 0, count);
}

}  // namespace graph
