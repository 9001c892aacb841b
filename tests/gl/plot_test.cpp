// Plots against the real driver: point counts, pick identifier ranges,
// the vertex array each plot binds, and what its draw call produces.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "gl_context.h"
#include "hostile_names.h"
#include "graph/draw/plot.h"
#include "graph/data/series.h"
#include "korvo/pipeline.h"

namespace {

using PlotTest = GlTest;

// A plot of the style whose first channels are names, the rest "Zero".
graph::Plot MakePlot(const std::string& style, std::vector<std::string> names) {
  graph::Plot plot;
  plot.Style = style;
  plot.Values = std::move(names);
  plot.Values.resize(style == "Candle" ? 11 : 8, "Zero");
  return plot;
}

// Series "A10" (10 values), "A5", "A100", "A80", "Zero" and "Half" (constants).
graph::SeriesMap MakeData() {
  graph::SeriesMap data;
  for (int n : {5, 10, 80, 100}) data.emplace("A" + std::to_string(n), std::make_unique<graph::DataSeriesArr>(std::vector<float>(n, 0.25f)));
  data.emplace("Zero", std::make_unique<graph::DataSeriesConst>(0.0f));
  data.emplace("Half", std::make_unique<graph::DataSeriesConst>(0.5f));
  return data;
}

// An integer property of attribute location in the plot's vertex array.
GLint AttribOf(const graph::Plot& plot, GLuint location, GLenum property) {
  glBindVertexArray(plot.vao);
  GLint value = -1;
  glGetVertexAttribiv(location, property, &value);
  return value;
}

// SetupVAO with standard output captured; returns what it printed.
std::string SetupPrinting(graph::Plot& plot, graph::SeriesMap& data) {
  testing::internal::CaptureStdout();
  plot.SetupVAO(data);
  return testing::internal::GetCapturedStdout();
}

// Primitives the plot's draw call generates, drawn with the program of the
// graph pipeline's stage that draws its style.
GLuint PrimitivesDrawn(const graph::Plot& plot) {
  static korvo::Pipeline pipeline = [] {
    auto loaded = korvo::LoadNamedPipeline("graph");
    EXPECT_TRUE(loaded.has_value());
    return loaded ? std::move(*loaded) : korvo::Pipeline{};
  }();
  pipeline.UseStage(plot.Style == "Line" ? 1 : plot.Style == "Candle" ? 2 : 0);
  GLuint query = 0;
  glGenQueries(1, &query);
  glBeginQuery(GL_PRIMITIVES_GENERATED, query);
  plot.Draw();
  glEndQuery(GL_PRIMITIVES_GENERATED);
  GLuint primitives = 0;
  glGetQueryObjectuiv(query, GL_QUERY_RESULT, &primitives);
  return primitives;
}

TEST_F(PlotTest, PlotsTakeConsecutiveIdentifierRanges) {
  graph::SeriesMap data = MakeData();
  graph::Plot ten = MakePlot("Scatter", {"A10", "A10"});
  graph::Plot five = MakePlot("Line", {"A5", "A5"});
  const uint64_t first = graph::uidcount();
  ASSERT_GE(first, 1u);

  ten.SetupVAO(data);
  five.SetupVAO(data);
  EXPECT_EQ(ten.startuid, first);
  EXPECT_EQ(ten.NumData, 10u);
  EXPECT_EQ(five.startuid, first + 10);
  EXPECT_EQ(five.NumData, 5u);
  EXPECT_EQ(graph::uidcount(), first + 15);

  // A second set-up changes nothing and takes no identifiers.
  GLuint vao = ten.vao;
  ten.SetupVAO(data);
  EXPECT_EQ(ten.vao, vao);
  EXPECT_EQ(ten.startuid, first);
  EXPECT_EQ(graph::uidcount(), first + 15);
}

TEST_F(PlotTest, PointCountIsTheShortestChannel) {
  struct Case {
    std::vector<std::string> names;
    uint64_t count;
  };
  for (const Case& c : {Case{{"A100", "A80"}, 80}, Case{{"A80", "A100"}, 80}, Case{{"A100", "A100", "A100", "A5"}, 5},
                        Case{{"A10", "Half", "Half"}, 10}, Case{{"Half", "A10"}, 10}}) {
    graph::SeriesMap data = MakeData();
    graph::Plot plot = MakePlot("Scatter", c.names);
    const uint64_t first = graph::uidcount();
    plot.SetupVAO(data);
    EXPECT_EQ(plot.NumData, c.count) << c.names[0] << " " << c.names[1];
    EXPECT_EQ(graph::uidcount(), first + c.count);
  }
}

// Whatever the other channels hold, an array or constants alone (which
// would otherwise make the plot one point).
TEST_F(PlotTest, MissingXGivesNoPointsAndNoIdentifiers) {
  for (const char* y : {"A10", "Half"}) {
    graph::SeriesMap data = MakeData();
    graph::Plot plot = MakePlot("Scatter", {"Gone", y});
    const uint64_t first = graph::uidcount();
    EXPECT_EQ(SetupPrinting(plot, data), "No data for Gone\n") << y;
    EXPECT_TRUE(plot.vaoGenerated);
    EXPECT_EQ(plot.NumData, 0u) << y;
    EXPECT_EQ(plot.startuid, first);
    EXPECT_EQ(graph::uidcount(), first) << y;
    EXPECT_EQ(AttribOf(plot, 1, GL_VERTEX_ATTRIB_ARRAY_ENABLED), GL_FALSE);
    EXPECT_EQ(PrimitivesDrawn(plot), 0u) << y;
  }
}

// A channel's series name comes from the configuration: printed escaped.
TEST_F(PlotTest, MissingSeriesNameIsPrintedEscaped) {
  graph::SeriesMap data = MakeData();
  for (const hostilenames::NameCase& c : hostilenames::Names()) {
    graph::Plot plot = MakePlot("Scatter", {"A10", c.name});
    EXPECT_EQ(SetupPrinting(plot, data), "No data for " + c.printed + "\n");
  }
}

TEST_F(PlotTest, MissingYKeepsTheCountAndLeavesTheAttributeOff) {
  graph::SeriesMap data = MakeData();
  graph::Plot plot = MakePlot("Scatter", {"A10", "Gone"});
  EXPECT_EQ(SetupPrinting(plot, data), "No data for Gone\n");
  EXPECT_EQ(plot.NumData, 10u);
  EXPECT_EQ(AttribOf(plot, 1, GL_VERTEX_ATTRIB_ARRAY_ENABLED), GL_TRUE);
  EXPECT_EQ(AttribOf(plot, 2, GL_VERTEX_ATTRIB_ARRAY_ENABLED), GL_FALSE);
  float current[4] = {-1, -1, -1, -1};
  glGetVertexAttribfv(2, GL_CURRENT_VERTEX_ATTRIB, current);
  EXPECT_EQ(current[0], 0.0f);  // what the shader reads for y
  EXPECT_EQ(PrimitivesDrawn(plot), 20u);  // two triangles per square
}

TEST_F(PlotTest, OnePointLineHoldsOneIdentifierAndDrawsNothing) {
  graph::SeriesMap data;
  data.emplace("One", std::make_unique<graph::DataSeriesArr>(std::vector<float>{0.5f}));
  data.emplace("Zero", std::make_unique<graph::DataSeriesConst>(0.0f));
  graph::Plot plot = MakePlot("Line", {"One", "One"});
  const uint64_t first = graph::uidcount();
  plot.SetupVAO(data);
  EXPECT_EQ(plot.NumData, 1u);
  EXPECT_EQ(graph::uidcount(), first + 1);
  EXPECT_EQ(PrimitivesDrawn(plot), 0u);
}

TEST_F(PlotTest, SharedSeriesIsUploadedOnce) {
  graph::SeriesMap data = MakeData();
  graph::Plot a = MakePlot("Scatter", {"A10", "A10"});
  graph::Plot b = MakePlot("Line", {"A5", "A10"});
  a.SetupVAO(data);
  b.SetupVAO(data);
  const GLint buffer = GLint(data["A10"]->VBO());
  ASSERT_NE(buffer, 0);
  EXPECT_EQ(AttribOf(a, 1, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING), buffer);
  EXPECT_EQ(AttribOf(a, 2, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING), buffer);
  EXPECT_EQ(AttribOf(b, 2, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING), buffer);
  EXPECT_EQ(AttribOf(b, 1, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING), GLint(data["A5"]->VBO()));
  // Both plots read "Zero" from its one buffer too.
  EXPECT_EQ(AttribOf(a, 8, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING), GLint(data["Zero"]->VBO()));
  EXPECT_EQ(AttribOf(b, 8, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING), GLint(data["Zero"]->VBO()));
}

TEST_F(PlotTest, DivisorsFollowStyleAndSeriesKind) {
  struct Case {
    std::string style;
    GLuint arrayDivisor;
  };
  for (const Case& c : {Case{"Scatter", 1}, Case{"Candle", 1}, Case{"Line", 0}, Case{"Bars", 0}}) {
    graph::SeriesMap data = MakeData();
    graph::Plot plot = MakePlot(c.style, {"A10", "Half"});
    plot.SetupVAO(data);
    EXPECT_EQ(plot.instanced, c.arrayDivisor == 1) << c.style;
    EXPECT_EQ(GLuint(AttribOf(plot, 1, GL_VERTEX_ATTRIB_ARRAY_DIVISOR)), c.arrayDivisor) << c.style;
    EXPECT_EQ(GLuint(AttribOf(plot, 2, GL_VERTEX_ATTRIB_ARRAY_DIVISOR)), 4294967295u) << c.style;
    EXPECT_EQ(GLuint(AttribOf(plot, 8, GL_VERTEX_ATTRIB_ARRAY_DIVISOR)), 4294967295u) << c.style;
    for (GLuint location = 1; location <= plot.Values.size(); ++location) {
      EXPECT_EQ(AttribOf(plot, location, GL_VERTEX_ATTRIB_ARRAY_SIZE), 1) << c.style << location;
      EXPECT_EQ(AttribOf(plot, location, GL_VERTEX_ATTRIB_ARRAY_TYPE), GL_FLOAT) << c.style << location;
    }
    EXPECT_EQ(AttribOf(plot, GLuint(plot.Values.size() + 1), GL_VERTEX_ATTRIB_ARRAY_ENABLED), GL_FALSE);
  }
}

TEST_F(PlotTest, DrawBeforeSetupPrintsAndDrawsNothing) {
  graph::Plot plot = MakePlot("Scatter", {"A10"});
  plot.NumData = 10;
  testing::internal::CaptureStdout();
  GLuint primitives = PrimitivesDrawn(plot);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Trying to use Plot without initializing!\n");
  EXPECT_EQ(primitives, 0u);
}

TEST_F(PlotTest, DrawCallsMatchTheStyle) {
  graph::SeriesMap data = MakeData();
  struct Case {
    std::string style;
    GLuint primitives;
  };
  // Scatter: two triangles per square; Candle: four per candle; Line: one
  // segment between each pair of neighbours; any other style: none.
  for (const Case& c : {Case{"Scatter", 20}, Case{"Candle", 40}, Case{"Line", 9}, Case{"scatter", 0}}) {
    graph::Plot plot = MakePlot(c.style, {"A10", "A10"});
    plot.SetupVAO(data);
    EXPECT_EQ(PrimitivesDrawn(plot), c.primitives) << c.style;
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << c.style;
  }
}

// Constants have no length of their own. A plot whose existing channels are
// all constants is one point, with one identifier; the count a constant
// reports (2^32 - 1) would reach the draw call as -1, a GL error every frame.
TEST_F(PlotTest, PlotOfConstantsAloneIsOnePoint) {
  for (std::string style : {"Scatter", "Line", "Candle"}) {
    for (const std::vector<std::string>& names : {std::vector<std::string>{"Half", "Half"},
                                                  std::vector<std::string>{"Half", "Gone"}}) {
      graph::SeriesMap data = MakeData();
      graph::Plot plot = MakePlot(style, names);
      const uint64_t first = graph::uidcount();
      SetupPrinting(plot, data);
      EXPECT_EQ(plot.NumData, 1u) << style;
      EXPECT_EQ(plot.startuid, first);
      EXPECT_EQ(graph::uidcount(), first + 1) << style;
      const GLuint expected = style == "Scatter" ? 2 : style == "Candle" ? 4 : 0;
      EXPECT_EQ(PrimitivesDrawn(plot), expected) << style;
      EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << style;
    }
  }
}

}  // namespace
