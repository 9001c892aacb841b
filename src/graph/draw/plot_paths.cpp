// The choice between the reference and the fastest plot drawing, and the
// drawing of visible index spans.
#include "graph/draw/plot_paths.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "graph/draw/driver_floats.h"

namespace graph {

namespace {

// Channel positions in a plot's Values.
constexpr size_t kX = 0;
constexpr size_t kSize = 3;

const DataSeries* SeriesOf(const Plot& plot, const SeriesMap& data, size_t channel) {
  return DrawnSeries(plot, data, channel);
}

// The largest size and the largest size's magnitude a plot's points take;
// none when some size is not finite. A missing channel reads 0.
struct SizeBound {
  double largest = 0;
  double magnitude = 0;
};

std::optional<SizeBound> SizeBoundOf(const Plot& plot, const SeriesMap& data) {
  const DataSeries* series = SeriesOf(plot, data, kSize);
  if (series == nullptr) return SizeBound{};
  if (const auto* values = dynamic_cast<const DataSeriesArr*>(series)) {
    if (!values->order.finite) return std::nullopt;
  } else if (const auto* constant = dynamic_cast<const DataSeriesConst*>(series)) {
    if (!std::isfinite(constant->value)) return std::nullopt;
  } else {
    return std::nullopt;
  }
  const FiniteRange range = series->Range();
  if (range.Empty()) return SizeBound{};
  return SizeBound{range.max, std::max(std::fabs(double(range.min)), std::fabs(double(range.max)))};
}

// How far a plot's marks reach beyond their point's x, in device units
// (the window spans -1..1): a square's half side, which the shader keeps at
// 1/256 or more; a candle's half body, scaled to the window, and the extra
// pixel to its right; nothing for a line's vertex.
std::optional<double> MarkReach(const Plot& plot, const SeriesMap& data, double xscale, double pixel) {
  if (plot.Style == "Line") return 0.0;
  const std::optional<SizeBound> size = SizeBoundOf(plot, data);
  if (!size) return std::nullopt;
  if (plot.Style == "Scatter") return std::max(size->largest, 1.0 / 256);
  if (plot.Style == "Candle") return std::fabs(xscale) * size->magnitude / 2 + pixel;
  return std::nullopt;
}

// Points at instance 0 of the plot's array channels at point first, so an
// instanced draw of count instances draws points first.. first + count - 1;
// first 0 sets the channels back as SetupVAO made them. Constants keep
// their one value.
void OffsetInstances(const Plot& plot, const SeriesMap& data, uint64_t first) {
  for (size_t k = 0; k < plot.Values.size(); ++k) {
    const auto* values = dynamic_cast<const DataSeriesArr*>(SeriesOf(plot, data, k));
    if (values == nullptr || !values->vboGenerated) continue;
    glVertexArrayVertexBuffer(plot.vao, GLuint(k + 1), values->vbo, GLintptr(first * sizeof(float)),
                              sizeof(float));
  }
}

// Points span.first.. span.end - 1 of the plot, with the identifiers a
// whole draw gives them.
void DrawSpan(const Plot& plot, const SeriesMap& data, const IndexSpan& span, GLint startuidLocation) {
  const GLsizei count = GLsizei(span.end - span.first);
  if (count <= 0) return;
  glBindVertexArray(plot.vao);
  if (plot.Style == "Line") {
    // The vertex index counts from the first vertex drawn, so identifiers
    // stay startuid + index.
    glDrawArrays(GL_LINE_STRIP, GLint(span.first), count);
    return;
  }
  // The instance index counts from 0 whatever the first instance, so the
  // identifiers start at the span's first point.
  if (startuidLocation >= 0) glUniform1ui(startuidLocation, GLuint(plot.startuid + span.first));
  OffsetInstances(plot, data, span.first);
  if (plot.Style == "Scatter") glDrawArraysInstanced(GL_TRIANGLE_FAN, 0, 4, count);
  if (plot.Style == "Candle") glDrawArraysInstanced(GL_TRIANGLES, 0, 12, count);
  OffsetInstances(plot, data, 0);
}

}  // namespace

std::optional<IndexSpan> VisibleSpan(const Plot& plot, const SeriesMap& data, const Transform& graphxfrm, int dimx,
                                     float linewidth) {
  // Window x = graphxfrm[0] * x + graphxfrm[12] only when y and z add
  // nothing to it and w stays 1; a view turned about the y axis mixes z in.
  const Transform& m = graphxfrm;
  if (m[4] != 0 || m[8] != 0 || m[3] != 0 || m[7] != 0 || m[11] != 0 || m[15] != 1) return std::nullopt;
  // The driver takes subnormal factors, as every subnormal value, as 0.
  const double xscale = TakenByDriver(m[0]);
  const double xshift = TakenByDriver(m[12]);
  if (!std::isfinite(xscale) || !std::isfinite(xshift) || dimx <= 0 || !plot.vaoGenerated) return std::nullopt;
  const auto* x = dynamic_cast<const DataSeriesArr*>(SeriesOf(plot, data, kX));
  if (x == nullptr || !x->order.ascending) return std::nullopt;

  const double pixel = 2.0 / dimx;
  const std::optional<double> reach = MarkReach(plot, data, xscale, pixel);
  if (!reach) return std::nullopt;
  // Lines reach half their width past their ends; two pixels more cover
  // the rasteriser's rounding.
  const double edge = 1 + *reach + pixel * (std::max(double(linewidth), 1.0) / 2 + 2);
  const uint64_t points = std::min(plot.NumData, x->order.count);

  IndexSpan span;
  if (xscale == 0) {
    span = std::fabs(xshift) <= edge ? IndexSpan{0, points} : IndexSpan{};
  } else {
    double low = (-edge - xshift) / xscale;
    double high = (edge - xshift) / xscale;
    if (low > high) std::swap(low, high);
    // The shader's single-precision product and sum may be off by a few
    // units in the last place of their terms; widen by far more.
    const double slack = 1e-5 * (std::fabs(xshift) + std::fabs(xscale) * std::max(std::fabs(low), std::fabs(high)));
    low -= slack / std::fabs(xscale);
    high += slack / std::fabs(xscale);
    // A subnormal X is drawn where 0 is: all of them are in when 0 is.
    if (low <= 0 && high >= 0) {
      low = std::min(low, -double(std::numeric_limits<float>::min()));
      high = std::max(high, double(std::numeric_limits<float>::min()));
    }
    span = x->order.Within(low, high);
    if (plot.Style == "Line" && span.end > span.first) {
      span.first = span.first > 0 ? span.first - 1 : 0;
      span.end = span.end + 1;
    }
  }
  span.end = std::min(span.end, points);
  span.first = std::min(span.first, span.end);
  return span;
}

void DrawChartPlots(const Chart& chart, korvo::Pipeline& pipeline, PlotPath path, int dimx, int dimy,
                    CpuMarks& marks) {
  // The reference draws every point; nothing else is needed for the same
  // picture, so it is also what the fastest path falls back to plot by plot.
  // Staging then changes behind the CPU's copy of it.
  if (path == PlotPath::Reference) {
    marks.held = {};
    chart.Draw(pipeline);
    return;
  }
  // On a software driver an instanced square or candle costs far more than
  // writing its few pixels: the scatter stage's squares and the candle
  // stage's candles drawn on the CPU need no draw call at all. Candles
  // cover what the stages before left, which the CPU still holds when they
  // drew there or nothing, and reads back otherwise. Where the CPU cannot
  // give the driver's pixels, the spans below apply.
  if (DrawSquaresOnCpu(marks, chart, pipeline, dimx, dimy)) return;
  if (DrawCandlesOnCpu(marks, chart, pipeline, dimx, dimy)) return;
  // So do the line stage's strips, over what the stages before left, with
  // the driver's line rule (cpu_lines.h).
  if (DrawLinesOnCpu(marks, chart, pipeline, dimx, dimy)) return;
  const Transform graphxfrm = chart.View.GraphXfrm();
  glUniformMatrix4fv(pipeline.UniLoc("graphxfrm"), 1, GL_FALSE, graphxfrm.data());
  GLfloat linewidth = 1;
  glGetFloatv(GL_LINE_WIDTH, &linewidth);
  bool drew = false;
  for (const Plot& plot : chart.Plots) {
    if (plot.Hide || !pipeline.MatchMtl(plot.Style)) continue;
    const GLint startuidLocation = pipeline.UniLoc("startuid");
    if (startuidLocation >= 0) glUniform1ui(startuidLocation, GLuint(plot.startuid));
    if (GLint location = pipeline.UniLoc("colorshift"); location >= 0)
      glUniform3f(location, plot.ColorShift[0], plot.ColorShift[1], plot.ColorShift[2]);
    // A span that holds every point gains nothing over the plain draw.
    const std::optional<IndexSpan> span = VisibleSpan(plot, chart.Data, graphxfrm, dimx, linewidth);
    if (span && (span->first > 0 || span->end < plot.NumData)) {
      DrawSpan(plot, chart.Data, *span, startuidLocation);
      drew = drew || span->end > span->first;
    } else {
      plot.Draw();
      drew = drew || plot.NumData > 0;
    }
  }
  NoteDriverStage(marks, pipeline, drew, dimx, dimy);
}

}  // namespace graph
