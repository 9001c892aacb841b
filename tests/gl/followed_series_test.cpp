// Followed series against the real driver: appending grows a series'
// buffer by doubling, copying the old values inside the GL and uploading
// only the new ones; the plots read the grown buffer; a buffer memory
// will not let grow stops its source; a restart empties the
// series; point counts and pick ranges follow; a replaced chart's GL
// objects are deleted.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "gl_context.h"
#include "graph/app/reload.h"
#include "graph/draw/chart.h"
#include "graph/draw/followed_series.h"

namespace {

using FollowedSeriesTest = GlTest;
using Floats = std::vector<float>;

Floats Contents(GLuint buffer, uint64_t count) {
  Floats values(count);
  if (count > 0) glGetNamedBufferSubData(buffer, 0, GLsizeiptr(count * sizeof(float)), values.data());
  return values;
}

GLint64 Capacity(GLuint buffer) {
  GLint64 bytes = 0;
  glGetNamedBufferParameteri64v(buffer, GL_BUFFER_SIZE, &bytes);
  return bytes / GLint64(sizeof(float));
}

GLint BindingOf(GLuint vao, GLuint location) {
  GLint buffer = -1;
  glGetVertexArrayIndexediv(vao, location, GL_VERTEX_BINDING_BUFFER, &buffer);
  return buffer;
}

// A chart over followed source 0 (columns x, y and the row series t) and a
// constant; plot "p" reads x, y; plot "q" reads x and the constant; all set
// up as the chart's build sets them up.
graph::Chart FollowedChart() {
  graph::Chart chart;
  graph::SeriesMap& data = chart.Data;
  data.emplace("x", std::make_unique<graph::FollowedSeries>(0, 0));
  data.emplace("y", std::make_unique<graph::FollowedSeries>(0, 1));
  data.emplace("t", std::make_unique<graph::FollowedSeries>(0, graph::FollowedSeries::kRowNumbers));
  data.emplace("Zero", std::make_unique<graph::DataSeriesConst>(0.0f));
  for (const char* name : {"p", "q"}) {
    graph::Plot plot;
    plot.Name = name;
    plot.Style = "Scatter";
    plot.Values = {"x", name == std::string("p") ? "y" : "Zero", "Zero", "Zero", "Zero", "Zero", "Zero", "Zero"};
    plot.SetupVAO(data);
    chart.Plots.push_back(plot);
  }
  graph::UpdatePlots(chart);
  return chart;
}

graph::FollowBatch Batch(Floats x, Floats y, Floats t, bool restart = false) {
  graph::FollowBatch batch;
  batch.restart = restart;
  batch.columns = {std::move(x), std::move(y)};
  batch.rownumbers = std::move(t);
  return batch;
}

graph::FollowedSeries& Series(graph::Chart& chart, const std::string& name) {
  return dynamic_cast<graph::FollowedSeries&>(*chart.Data.at(name));
}

TEST_F(FollowedSeriesTest, AppendingDoublesTheBufferAndUploadsOnlyTheNewValues) {
  graph::Chart chart = FollowedChart();
  graph::FollowedSeries& x = Series(chart, "x");
  ASSERT_TRUE(x.vboGenerated);
  EXPECT_EQ(x.NumValues(), 0u);

  graph::AppendCounters counters;
  graph::AppendBatch(chart, 0, Batch({1, 2, 3}, {4, 5, 6}, {1, 2, 3}), counters);
  // Two plotted columns of 3 values; t has no buffer, as no plot reads it.
  EXPECT_EQ(counters.uploadedbytes, 2u * 3 * sizeof(float));
  EXPECT_EQ(counters.copiedbytes, 0u);
  EXPECT_EQ(Capacity(x.vbo), 1024);
  EXPECT_EQ(Series(chart, "t").data, (Floats{1, 2, 3}));

  // Up to the capacity: no growth, no copy.
  Floats more(1021, 7.0f);
  graph::AppendBatch(chart, 0, Batch(more, more, {}), counters);
  EXPECT_EQ(counters.grownbuffers, 2u);
  EXPECT_EQ(counters.copiedbytes, 0u);
  const GLuint before = x.vbo;

  // Beyond it: twice the capacity, the 1024 values copied, 1 uploaded.
  counters = {};
  graph::AppendBatch(chart, 0, Batch({-8}, {9}, {}), counters);
  EXPECT_EQ(Capacity(x.vbo), 2048);
  EXPECT_NE(x.vbo, before);
  EXPECT_FALSE(glIsBuffer(before));
  EXPECT_EQ(counters.copiedbytes, 2u * 1024 * sizeof(float));
  EXPECT_EQ(counters.uploadedbytes, 2u * sizeof(float));
  Floats expected{1, 2, 3};
  expected.insert(expected.end(), more.begin(), more.end());
  expected.push_back(-8);
  EXPECT_EQ(Contents(x.vbo, x.NumValues()), expected);
  EXPECT_EQ(x.Range().min, -8.0f);
  EXPECT_EQ(x.Range().max, 7.0f);

  // Both plots read x from the grown buffer; the constant stays where it is.
  for (const graph::Plot& plot : chart.Plots) EXPECT_EQ(BindingOf(plot.vao, 1), GLint(x.vbo)) << plot.Name;
  EXPECT_EQ(BindingOf(chart.Plots[0].vao, 2), GLint(Series(chart, "y").vbo));
  EXPECT_EQ(BindingOf(chart.Plots[1].vao, 2), GLint(chart.Data.at("Zero")->VBO()));

  // Counts and pick ranges: p and q each have 1025 points, q's ids follow p's.
  graph::UpdatePlots(chart);
  EXPECT_EQ(chart.Plots[0].NumData, 1025u);
  EXPECT_EQ(chart.Plots[1].NumData, 1025u);
  EXPECT_EQ(chart.Plots[0].startuid, 1u);
  EXPECT_EQ(chart.Plots[1].startuid, 1026u);
  EXPECT_EQ(chart.UidToPlotAndOffset(2050).plot, 1);
  EXPECT_EQ(chart.UidToPlotAndOffset(2050).offset, 1024);
  EXPECT_EQ(chart.UidToPlotAndOffset(2051).plot, -1);
}

TEST_F(FollowedSeriesTest, ARestartEmptiesTheSeriesAndKeepsTheirBuffers) {
  graph::Chart chart = FollowedChart();
  graph::AppendCounters counters;
  graph::AppendBatch(chart, 0, Batch({1, 2, 3}, {4, 5, 6}, {1, 2, 3}), counters);
  graph::FollowedSeries& x = Series(chart, "x");
  const GLuint buffer = x.vbo;
  graph::AppendBatch(chart, 0, Batch({-1}, {}, {5}, true), counters);
  EXPECT_EQ(x.vbo, buffer);
  EXPECT_EQ(Contents(x.vbo, x.NumValues()), (Floats{-1}));
  EXPECT_EQ(x.Range().min, -1.0f);
  EXPECT_EQ(x.Range().max, -1.0f);
  EXPECT_EQ(Series(chart, "y").NumValues(), 0u);
  EXPECT_EQ(Series(chart, "t").data, (Floats{5}));
  graph::UpdatePlots(chart);
  EXPECT_EQ(chart.Plots[0].NumData, 0u);  // y is empty
  EXPECT_EQ(chart.Plots[1].NumData, 1u);
  EXPECT_EQ(chart.Plots[1].startuid, 1u);

  // Another source's batch touches nothing here.
  graph::AppendBatch(chart, 1, Batch({5}, {5}, {5}), counters);
  EXPECT_EQ(x.NumValues(), 1u);
}

TEST_F(FollowedSeriesTest, ABufferMemoryWillNotGrowStopsItsSourceAndKeepsTheChart) {
  graph::Chart chart = FollowedChart();
  graph::AppendCounters counters;
  ASSERT_TRUE(graph::AppendBatch(chart, 0, Batch({1, 2, 3}, {4, 5, 6}, {1, 2, 3}), counters));
  graph::FollowedSeries& x = Series(chart, "x");
  graph::FollowedSeries& y = Series(chart, "y");
  y.canHold = [](size_t) { return false; };

  // x may grow, y may not: nothing of the batch goes in, also not into x.
  Floats many(1100, 50.0f);
  EXPECT_FALSE(graph::AppendBatch(chart, 0, Batch(many, many, many), counters));
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  for (const char* name : {"x", "y", "t"}) EXPECT_TRUE(Series(chart, name).stopped) << name;
  EXPECT_EQ(Contents(x.vbo, x.NumValues()), (Floats{1, 2, 3}));
  EXPECT_EQ(Contents(y.vbo, y.NumValues()), (Floats{4, 5, 6}));
  EXPECT_EQ(Series(chart, "t").data, (Floats{1, 2, 3}));
  EXPECT_EQ(x.Range().max, 3.0f);
  EXPECT_EQ(BindingOf(chart.Plots[0].vao, 1), GLint(x.vbo));

  // Later batches of the source, even one that fits or restarts, are skipped.
  EXPECT_TRUE(graph::AppendBatch(chart, 0, Batch({9}, {9}, {9}), counters));
  EXPECT_TRUE(graph::AppendBatch(chart, 0, Batch({9}, {9}, {9}, true), counters));
  EXPECT_EQ(x.NumValues(), 3u);
  EXPECT_EQ(y.NumValues(), 3u);
  graph::UpdatePlots(chart);
  EXPECT_EQ(chart.Plots[0].NumData, 3u);
  EXPECT_EQ(chart.Plots[1].NumData, 3u);
}

TEST_F(FollowedSeriesTest, ReleasingAChartDeletesItsGlObjects) {
  graph::Chart chart = FollowedChart();
  graph::AppendCounters counters;
  graph::AppendBatch(chart, 0, Batch({1}, {2}, {1}), counters);
  std::vector<GLuint> buffers{Series(chart, "x").vbo, Series(chart, "y").vbo,
                              dynamic_cast<graph::DataSeriesConst&>(*chart.Data.at("Zero")).dummy.vbo};
  std::vector<GLuint> arrays{chart.Plots[0].vao, chart.Plots[1].vao};
  graph::ReleaseChart(chart);
  for (GLuint buffer : buffers) EXPECT_FALSE(glIsBuffer(buffer)) << buffer;
  for (GLuint array : arrays) EXPECT_FALSE(glIsVertexArray(array)) << array;
  EXPECT_FALSE(chart.Plots[0].vaoGenerated);
  EXPECT_FALSE(Series(chart, "x").vboGenerated);
}

}  // namespace
