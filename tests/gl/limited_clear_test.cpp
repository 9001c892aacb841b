// Clears limited to what was drawn since the last clear, on the real
// driver: whatever the viewports, shrinking windows and wide lines, a
// framebuffer cleared that way holds exactly what one cleared whole holds,
// and so does the pick identifier attachment that point picking reads.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "gl_context.h"
#include "graph/draw/frame.h"
#include "graph/draw/pick.h"
#include "korvo/assets.h"
#include "korvo/fbo.h"
#include "korvo/pipeline.h"
#include "korvo/shader.h"
#include "korvo/vbo.h"

namespace {

class LimitedClearTest : public GlTest {
 protected:
  void TearDown() override {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glUseProgram(0);
    glLineWidth(1.0f);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClearDepth(1.0);
    glDisable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    GlTest::TearDown();
  }
};

// ---- Framebuffers of korvo ------------------------------------------------

constexpr int kSide = 1024;
constexpr int kTall = 512;

// Draws into the current viewport: a triangle over all of it or a line of
// the current width along its right edge; colour `colour`, identifier
// `base` plus the pixel's column.
korvo::Shader CoverProgram() {
  korvo::HardcodeAsset("shader", "lib.xs", "");
  korvo::HardcodeAsset("shader", "cover.vs", R"(#version 420
uniform int edge;
void main() {
  if (edge == 1)
    gl_Position = vec4(1.0, gl_VertexID == 0 ? -1.0 : 1.0, 0.0, 1.0);
  else
    gl_Position = vec4(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0, 0.0, 1.0);
}
)");
  korvo::HardcodeAsset("shader", "cover.fs", R"(#version 420
uniform uint base;
uniform vec4 colour;
layout(location = 0) out vec4 outcolour;
layout(location = 1) out uint outid;
void main() {
  outcolour = colour;
  outid = base + uint(gl_FragCoord.x);
}
)");
  auto built = korvo::NamedShader("cover");
  EXPECT_TRUE(built.has_value());
  return built.value_or(korvo::Shader{});
}

// The line width, set through `fbo` when one is given.
void LineWidth(korvo::Fbo* fbo, float width) {
  if (fbo)
    fbo->SetLineWidth(width);
  else
    glLineWidth(width);
}

// A cover of the viewport, then a line 21 pixels wide on its right edge;
// the width is set through `fbo` when one is given.
void DrawCoverAndEdge(korvo::Shader program, unsigned base, float shade, korvo::Fbo* fbo = nullptr) {
  program.Use();
  glUniform1ui(glGetUniformLocation(program.program, "base"), base);
  glUniform4f(glGetUniformLocation(program.program, "colour"), shade, 1.0f - shade, 0.5f, 1.0f);
  glUniform1i(glGetUniformLocation(program.program, "edge"), 0);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  glUniform4f(glGetUniformLocation(program.program, "colour"), 1.0f, 1.0f, shade, 1.0f);
  glUniform1i(glGetUniformLocation(program.program, "edge"), 1);
  LineWidth(fbo, 21.0f);
  glDrawArrays(GL_LINES, 0, 2);
  LineWidth(fbo, 1.0f);
}

korvo::Fbo Target() {
  korvo::Fbo fbo = korvo::NewFbo(kSide, kTall);
  fbo.AddColorTex(0);
  fbo.AddUint32Tex(1);
  return fbo;
}

std::vector<uint8_t> Colours(const korvo::Fbo& fbo) {
  std::vector<uint8_t> colour(size_t(kSide) * kTall * 4);
  glGetTextureImage(fbo.textures.at(0).name, 0, GL_RGBA, GL_UNSIGNED_BYTE, GLsizei(colour.size()), colour.data());
  return colour;
}

// The reference: the framebuffer cleared whole, as glClear with no scissor
// and the identifiers zeroed as integers.
void ClearWhole(const korvo::Fbo& fbo) {
  glBindFramebuffer(GL_FRAMEBUFFER, fbo.fbo);
  glDisable(GL_SCISSOR_TEST);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  const GLuint zero[4] = {0, 0, 0, 0};
  glClearBufferuiv(GL_COLOR, 1, zero);
}

struct Viewport {
  int x, y, width, height;
};

// Frames of shrinking, moving and growing viewports, two per frame: limited
// clears leave colour and identifiers exactly as whole clears do, pixels
// drawn by earlier, larger viewports included.
TEST_F(LimitedClearTest, LimitedClearsLeaveWhatWholeClearsLeaveAsTheViewportsShrinkAndMove) {
  korvo::Shader program = CoverProgram();
  korvo::Fbo limited = Target();
  korvo::Fbo whole = Target();
  const struct {
    Viewport first, second;
  } frames[] = {
      {{0, 0, 900, 480}, {0, 0, 900, 480}}, {{0, 0, 300, 200}, {700, 300, 60, 40}},
      {{0, 0, 300, 200}, {0, 0, 300, 200}}, {{500, 100, 100, 50}, {10, 400, 30, 30}},
      {{0, 0, 120, 60}, {0, 0, 120, 60}},   {{0, 0, 120, 60}, {0, 0, 120, 60}},
      {{0, 0, 1024, 512}, {0, 0, 10, 10}},  {{0, 0, 200, 100}, {0, 0, 200, 100}},
  };
  unsigned base = 1;
  for (const auto& frame : frames) {
    SCOPED_TRACE(testing::Message() << "frame " << base);
    const float shade = float(base % 7) / 7.0f;
    if (base > 1) {
      ASSERT_TRUE(limited.NextClearRegion().has_value()) << "the clear would be whole";
    }
    limited.RenderTargetCleared();
    for (const Viewport& v : {frame.first, frame.second}) {
      limited.SetViewport(v.x, v.y, v.width, v.height);
      DrawCoverAndEdge(program, base, shade, &limited);
    }
    ClearWhole(whole);
    for (const Viewport& v : {frame.first, frame.second}) {
      glViewport(v.x, v.y, v.width, v.height);
      DrawCoverAndEdge(program, base, shade);
    }
    ++base;
    ASSERT_EQ(limited.ReadUint32(1), whole.ReadUint32(1));
    ASSERT_EQ(Colours(limited), Colours(whole));
  }
}

// Float and depth attachments, a clear colour out of the 0..1 range and a
// clear depth other than 1: limited clears leave every attachment as whole
// clears do. Depth is written where the cover draws (depth test always
// passing).
TEST_F(LimitedClearTest, LimitedClearsOfFloatAndDepthAttachmentsLeaveWhatWholeClearsLeave) {
  korvo::Shader program = CoverProgram();
  auto target = [] {
    korvo::Fbo fbo = korvo::NewFbo(kSide, kTall);
    fbo.AddFloatTex(0);
    fbo.AddUint32Tex(1);
    fbo.AddDepthTex();
    return fbo;
  };
  korvo::Fbo limited = target();
  korvo::Fbo whole = target();
  auto floats = [](const korvo::Fbo& fbo) {
    std::vector<float> values(size_t(kSide) * kTall * 4);
    glGetTextureImage(fbo.textures.at(0).name, 0, GL_RGBA, GL_FLOAT, GLsizei(values.size() * 4), values.data());
    return values;
  };
  auto depths = [](const korvo::Fbo& fbo) {
    std::vector<float> values(size_t(kSide) * kTall);
    glGetTextureImage(fbo.textures.at(-1).name, 0, GL_DEPTH_COMPONENT, GL_FLOAT, GLsizei(values.size() * 4),
                      values.data());
    return values;
  };
  glClearColor(-0.5f, 0.25f, 2.0f, 1.0f);
  glClearDepth(0.75);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_ALWAYS);
  const Viewport frames[] = {{0, 0, 900, 480}, {0, 0, 300, 200}, {600, 100, 50, 300}, {0, 0, 10, 10}};
  unsigned base = 1;
  for (const Viewport& v : frames) {
    SCOPED_TRACE(testing::Message() << "frame " << base);
    limited.RenderTargetCleared();
    limited.SetViewport(v.x, v.y, v.width, v.height);
    DrawCoverAndEdge(program, base, 0.5f, &limited);
    ClearWhole(whole);
    glViewport(v.x, v.y, v.width, v.height);
    DrawCoverAndEdge(program, base, 0.5f);
    ++base;
    ASSERT_EQ(limited.ReadUint32(1), whole.ReadUint32(1));
    ASSERT_TRUE(floats(limited) == floats(whole));
    ASSERT_TRUE(depths(limited) == depths(whole));
  }
  EXPECT_TRUE(limited.NextClearRegion().has_value()) << "the clears were not limited";
  EXPECT_EQ(floats(limited).end()[-4], -0.5f) << "the clear colour was clamped";  // top right, never drawn
}

// The wide line reaches past its viewport's right edge, so the limited
// clear must reach past it too: by half the line's width and a pixel, no
// more than the widest line drawn needs.
TEST_F(LimitedClearTest, WideLinesReachPastTheirViewportAndAreClearedAllTheSame) {
  korvo::Shader program = CoverProgram();
  korvo::Fbo limited = Target();
  limited.RenderTargetCleared();
  limited.SetViewport(0, 0, 400, 300);
  EXPECT_EQ(limited.NextClearRegion(), (korvo::PixelRect{0, 0, 402, 302}));  // 1 pixel wide: 1 past
  DrawCoverAndEdge(program, 5, 0.0f, &limited);
  std::vector<uint32_t> ids = limited.ReadUint32(1);
  EXPECT_NE(ids[size_t(150) * kSide + 405], 0u) << "the line does not reach past x = 400 on this driver";

  EXPECT_EQ(limited.NextClearRegion(), (korvo::PixelRect{0, 0, 412, 312}));  // 21 wide: 11 past
  limited.RenderTargetCleared();
  EXPECT_EQ(limited.ReadUint32(1), std::vector<uint32_t>(size_t(kSide) * kTall, 0));

  // A line width set before the viewport counts as well.
  limited.SetLineWidth(9.0f);
  limited.SetViewport(10, 20, 100, 100);
  limited.SetLineWidth(1.0f);
  EXPECT_EQ(limited.NextClearRegion(), (korvo::PixelRect{4, 14, 116, 126}));
}

// Other clear values than the last clear's: a limited clear would leave
// the old values outside the drawn part, so the clear is whole.
TEST_F(LimitedClearTest, NewClearColourClearsTheWholeTarget) {
  korvo::Shader program = CoverProgram();
  korvo::Fbo limited = Target();
  limited.RenderTargetCleared();
  limited.SetViewport(0, 0, 100, 100);
  DrawCoverAndEdge(program, 1, 0.0f);
  glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
  limited.RenderTargetCleared();
  std::vector<uint8_t> colour = Colours(limited);
  for (size_t i = 0; i < colour.size(); i += 4)
    ASSERT_EQ(std::vector<uint8_t>(colour.begin() + i, colour.begin() + i + 4), (std::vector<uint8_t>{0, 0, 255, 255}))
        << "pixel " << i / 4;
}

// Drawing with the viewport that RenderTarget sets, never replaced through
// SetViewport, may have touched any pixel: the next clear is whole. One
// that SetViewport replaced before drawing does not count.
TEST_F(LimitedClearTest, DrawingWithRenderTargetsViewportMakesTheNextClearWhole) {
  korvo::Shader program = CoverProgram();
  korvo::Fbo limited = Target();
  limited.RenderTargetCleared();
  limited.SetViewport(0, 0, 100, 100);
  limited.RenderTarget();
  DrawCoverAndEdge(program, 3, 0.5f);
  EXPECT_EQ(limited.NextClearRegion(), std::nullopt);
  limited.RenderTargetCleared();
  EXPECT_EQ(limited.ReadUint32(1), std::vector<uint32_t>(size_t(kSide) * kTall, 0));

  limited.SetViewport(0, 0, 100, 100);
  limited.RenderTarget();
  limited.SetViewport(0, 0, 50, 60);
  EXPECT_EQ(limited.NextClearRegion(), (korvo::PixelRect{0, 0, 102, 102}));
}

// Drawing with the viewport that RenderTarget sets and replacing it through
// SetViewport afterwards: what was drawn lies anywhere, so the next clear is
// whole and no identifier is left behind, though a small viewport is the
// one in force.
TEST_F(LimitedClearTest, ViewportReplacedAfterDrawingWithRenderTargetsStillClearsWhole) {
  korvo::Shader program = CoverProgram();
  korvo::Fbo limited = Target();
  limited.RenderTargetCleared();
  limited.SetViewport(0, 0, 100, 100);
  limited.RenderTargetCleared();
  DrawCoverAndEdge(program, 3, 0.5f);
  limited.SetViewport(0, 0, 50, 60);
  ASSERT_NE(limited.ReadUint32(1)[size_t(kTall - 1) * kSide + kSide - 1], 0u) << "the cover did not reach the corner";
  EXPECT_EQ(limited.NextClearRegion(), std::nullopt);
  limited.RenderTargetCleared();
  EXPECT_EQ(limited.ReadUint32(1), std::vector<uint32_t>(size_t(kSide) * kTall, 0));

  // The same through a stage that does not clear, entered twice.
  limited.SetViewport(0, 0, 100, 100);
  limited.RenderTarget();
  limited.SetViewport(0, 0, 20, 20);
  limited.RenderTarget();
  DrawCoverAndEdge(program, 3, 0.5f);
  limited.SetViewport(0, 0, 100, 100);
  limited.Clear();
  EXPECT_EQ(limited.ReadUint32(1), std::vector<uint32_t>(size_t(kSide) * kTall, 0));
}

// A clear keeps the viewport set through SetViewport in force: what is
// drawn after the clear, without setting the viewport again, lands in it
// and is cleared by the next limited clear.
TEST_F(LimitedClearTest, ClearKeepsTheViewportInForceForTheNextClear) {
  korvo::Shader program = CoverProgram();
  korvo::Fbo limited = Target();
  limited.RenderTargetCleared();
  limited.SetViewport(0, 0, 100, 100);
  limited.Clear();
  EXPECT_EQ(limited.NextClearRegion(), (korvo::PixelRect{0, 0, 102, 102}));

  // The cover alone, no line: ids 9 + x over the 100 x 100 viewport.
  program.Use();
  glUniform1ui(glGetUniformLocation(program.program, "base"), 9);
  glUniform4f(glGetUniformLocation(program.program, "colour"), 0.25f, 0.75f, 0.5f, 1.0f);
  glUniform1i(glGetUniformLocation(program.program, "edge"), 0);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  ASSERT_EQ(limited.ReadUint32(1)[size_t(60) * kSide + 40], 49u);

  limited.Clear();
  EXPECT_EQ(limited.ReadUint32(1), std::vector<uint32_t>(size_t(kSide) * kTall, 0));
  EXPECT_EQ(Colours(limited), std::vector<uint8_t>(size_t(kSide) * kTall * 4, 0));
}

// Entering with the viewport to draw with, as the viewer's stages enter:
// frames of viewports that shrink, move and grow leave what whole clears
// leave, the clears stay limited, and no query runs after any entry (its
// begin and end pass over every tile of the target in the software driver).
TEST_F(LimitedClearTest, EnteringWithAViewportClearsLikeAWholeClearAndRunsNoQuery) {
  korvo::Shader program = CoverProgram();
  korvo::Fbo limited = Target();
  korvo::Fbo whole = Target();
  auto runningQuery = [] {
    GLint running = -1;
    glGetQueryiv(GL_ANY_SAMPLES_PASSED, GL_CURRENT_QUERY, &running);
    return running;
  };
  const struct {
    Viewport cleared, entered;
  } frames[] = {
      {{0, 0, 900, 480}, {0, 0, 900, 480}},
      {{0, 0, 300, 200}, {700, 300, 60, 40}},
      {{500, 100, 100, 50}, {0, 0, 1024, 512}},
      {{0, 0, 120, 60}, {0, 0, 120, 60}},
  };
  unsigned base = 1;
  for (const auto& frame : frames) {
    SCOPED_TRACE(testing::Message() << "frame " << base);
    const float shade = float(base % 7) / 7.0f;
    if (base > 1) {
      ASSERT_TRUE(limited.NextClearRegion().has_value()) << "the clear would be whole";
    }
    const Viewport& c = frame.cleared;
    limited.RenderTargetCleared(c.x, c.y, c.width, c.height);
    EXPECT_EQ(runningQuery(), 0);
    DrawCoverAndEdge(program, base, shade, &limited);
    const Viewport& e = frame.entered;
    limited.RenderTarget(e.x, e.y, e.width, e.height);
    EXPECT_EQ(runningQuery(), 0);
    DrawCoverAndEdge(program, base + 100, shade, &limited);
    ClearWhole(whole);
    for (const auto& [v, offset] : {std::pair{c, 0u}, std::pair{e, 100u}}) {
      glViewport(v.x, v.y, v.width, v.height);
      DrawCoverAndEdge(program, base + offset, shade);
    }
    ++base;
    ASSERT_EQ(limited.ReadUint32(1), whole.ReadUint32(1));
    ASSERT_EQ(Colours(limited), Colours(whole));
  }
  EXPECT_TRUE(limited.endedQueries.empty() && limited.entryQuery == 0u);
}

// ---- The viewer's frames ---------------------------------------------------

// The viewer's frames into staging through the built-in pipeline, window
// sizes changing between them, against the same frames drawn after a whole
// clear of staging by hand: the identifiers (what a pick reads) and the
// colour are the same, and the pick finds the same point.
TEST_F(LimitedClearTest, ViewerFramesAfterWindowResizesMatchFramesAfterWholeClears) {
  auto limited = korvo::LoadNamedPipeline("graph");
  auto whole = korvo::LoadNamedPipeline("graph");
  ASSERT_TRUE(limited.has_value() && whole.has_value());
  graph::Scene scene;
  scene.axesvao = korvo::NewVao();
  graph::SeriesMap& data = scene.chart.Data;
  data.emplace("Zero", std::make_unique<graph::DataSeriesConst>(0.0f));
  data.emplace("One", std::make_unique<graph::DataSeriesConst>(1.0f));
  // A grid of points over the whole chart and a line across it.
  std::vector<float> x, y;
  for (int i = 0; i <= 40; ++i)
    for (int j = 0; j <= 40; ++j) {
      x.push_back(-1.0f + float(i) / 20.0f);
      y.push_back(-1.0f + float(j) / 20.0f);
    }
  data.emplace("x", std::make_unique<graph::DataSeriesArr>(x));
  data.emplace("y", std::make_unique<graph::DataSeriesArr>(y));
  data.emplace("lx", std::make_unique<graph::DataSeriesArr>(std::vector<float>{-1.0f, 0.0f, 1.0f}));
  data.emplace("ly", std::make_unique<graph::DataSeriesArr>(std::vector<float>{-0.9f, 0.9f, -0.9f}));
  for (auto [style, xs, ys] : {std::tuple{"Scatter", "x", "y"}, std::tuple{"Line", "lx", "ly"}}) {
    graph::Plot plot;
    plot.Style = style;
    plot.Name = style;
    plot.Values = {xs, ys, "Zero", "Zero", "One", "One", "Zero", "One"};
    plot.SetupVAO(data);
    scene.chart.Plots.push_back(plot);
  }

  const struct {
    int dimx, dimy;
  } windows[] = {{800, 600}, {400, 300}, {400, 300}, {640, 200}, {300, 600}, {800, 600}};
  graph::ChartView view = graph::NewChartView();
  for (const auto& window : windows) {
    SCOPED_TRACE(testing::Message() << "window " << window.dimx << "x" << window.dimy);
    // The axis stage leaves the line width at 2 for the next frame's line
    // plots; both frames start from it.
    glLineWidth(2.0f);
    std::swap(scene.pipeline, *limited);
    graph::DrawFrame(scene, view, window.dimx, window.dimy);
    std::swap(scene.pipeline, *limited);

    glLineWidth(2.0f);
    ClearWhole(whole->Fbos.at("staging"));
    std::swap(scene.pipeline, *whole);
    graph::DrawFrame(scene, view, window.dimx, window.dimy);
    std::swap(scene.pipeline, *whole);
    glFinish();

    const korvo::Fbo& ours = limited->Fbos.at("staging");
    const korvo::Fbo& reference = whole->Fbos.at("staging");
    ASSERT_TRUE(ours.NextClearRegion().has_value()) << "the clears were not limited";
    std::vector<uint32_t> ids = ours.ReadUint32(1);
    ASSERT_EQ(ids, reference.ReadUint32(1));
    std::vector<uint8_t> colour(size_t(4096) * 4096 * 4), expected(colour.size());
    glGetTextureImage(ours.textures.at(0).name, 0, GL_RGBA, GL_UNSIGNED_BYTE, GLsizei(colour.size()), colour.data());
    glGetTextureImage(reference.textures.at(0).name, 0, GL_RGBA, GL_UNSIGNED_BYTE, GLsizei(expected.size()),
                      expected.data());
    ASSERT_TRUE(colour == expected);
    for (int64_t px : {0, 100, 399, 400, 401, 799})
      for (int64_t py : {0, 150, 299, 300, 599})
        EXPECT_EQ(graph::PickedId(ours, px, py, window.dimy), graph::ProbeClickTrace(ids, px, py, window.dimy))
            << px << "," << py;
  }
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

}  // namespace
