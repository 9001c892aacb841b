// Clears limited to what was drawn since the last clear, on the real
// driver: whatever the viewports, shrinking windows and wide lines, a
// framebuffer cleared that way holds exactly what one cleared whole holds,
// and so does the pick identifier attachment that point picking reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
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

// The cover (edge false) or the edge line (edge true) of CoverProgram.
void Draw(korvo::Shader program, unsigned base, const std::array<float, 4>& colour, bool edge) {
  program.Use();
  glUniform1ui(glGetUniformLocation(program.program, "base"), base);
  glUniform4fv(glGetUniformLocation(program.program, "colour"), 1, colour.data());
  glUniform1i(glGetUniformLocation(program.program, "edge"), edge ? 1 : 0);
  glDrawArrays(edge ? GL_LINES : GL_TRIANGLES, 0, edge ? 2 : 3);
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
  Draw(program, base, {shade, 1.0f - shade, 0.5f, 1.0f}, false);
  LineWidth(fbo, 21.0f);
  Draw(program, base, {1.0f, 1.0f, shade, 1.0f}, true);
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

// Sets the top-right texel of every attachment, where nothing here draws,
// behind the Fbo's back to a value no clear here writes (green, identifier
// 0xFFFFFFFF, depth 0): a clear limited to what was drawn keeps it, a whole
// clear does not.
constexpr uint32_t kSentinelId = 0xFFFFFFFFu;
void PlantSentinels(const korvo::Fbo& fbo) {
  static constexpr float kValues[4] = {0.0f, 1.0f, 0.0f, 1.0f};
  static constexpr GLuint kIds[4] = {kSentinelId, 0, 0, 0};
  for (const auto& [index, layout] : fbo.layouts) {
    const bool ids = layout.format == GL_RED_INTEGER;
    glClearTexSubImage(fbo.textures.at(index).name, 0, layout.width - 1, layout.height - 1, 0, 1, 1, 1,
                       layout.format, ids ? GL_UNSIGNED_INT : GL_FLOAT, ids ? static_cast<const void*>(kIds) : kValues);
  }
}

// A Target entered with the viewport (0, 0, 100, 100) and cleared with
// lines `linewidth` wide in force, then given its sentinels.
korvo::Fbo ClearedTargetWithSentinels(float linewidth) {
  korvo::Fbo fbo = Target();
  fbo.RenderTarget(0, 0, 100, 100);
  fbo.SetLineWidth(linewidth);
  fbo.Clear();
  PlantSentinels(fbo);
  return fbo;
}

// The identifiers after a clear: 0, but for the sentinel where it is kept.
std::vector<uint32_t> ClearedIds(bool sentinelkept) {
  std::vector<uint32_t> ids(size_t(kSide) * kTall, 0);
  if (sentinelkept) ids.back() = kSentinelId;
  return ids;
}

struct Viewport {
  int x, y, width, height;
};

// Frames of shrinking, moving and growing viewports, two per frame, the
// second set through SetViewport or by entering again: limited clears
// leave colour and identifiers exactly as whole clears do, pixels drawn by
// earlier, larger viewports included.
TEST_F(LimitedClearTest, LimitedClearsLeaveWhatWholeClearsLeaveAsTheViewportsShrinkAndMove) {
  korvo::Shader program = CoverProgram();
  korvo::Fbo limited = Target();
  korvo::Fbo whole = Target();
  const struct {
    Viewport first, second;
    bool enterAgain;
  } frames[] = {
      {{0, 0, 900, 480}, {0, 0, 900, 480}, false},    {{0, 0, 300, 200}, {700, 300, 60, 40}, false},
      {{0, 0, 300, 200}, {0, 0, 300, 200}, false},    {{500, 100, 100, 50}, {10, 400, 30, 30}, false},
      {{0, 0, 120, 60}, {0, 0, 120, 60}, false},      {{0, 0, 120, 60}, {0, 0, 120, 60}, false},
      {{0, 0, 1024, 512}, {0, 0, 10, 10}, false},     {{0, 0, 200, 100}, {0, 0, 200, 100}, false},
      {{0, 0, 900, 480}, {0, 0, 900, 480}, true},     {{0, 0, 300, 200}, {700, 300, 60, 40}, true},
      {{500, 100, 100, 50}, {0, 0, 1024, 512}, true}, {{0, 0, 120, 60}, {0, 0, 120, 60}, true},
  };
  unsigned base = 1;
  for (const auto& frame : frames) {
    SCOPED_TRACE(testing::Message() << "frame " << base);
    const float shade = float(base % 7) / 7.0f;
    const Viewport& f = frame.first;
    const Viewport& s = frame.second;
    limited.RenderTarget(f.x, f.y, f.width, f.height);
    limited.Clear();
    DrawCoverAndEdge(program, base, shade, &limited);
    if (frame.enterAgain)
      limited.RenderTarget(s.x, s.y, s.width, s.height);
    else
      limited.SetViewport(s.x, s.y, s.width, s.height);
    DrawCoverAndEdge(program, base + 100, shade, &limited);
    ClearWhole(whole);
    for (const auto& [v, offset] : {std::pair{f, 0u}, std::pair{s, 100u}}) {
      glViewport(v.x, v.y, v.width, v.height);
      DrawCoverAndEdge(program, base + offset, shade);
    }
    ++base;
    ASSERT_EQ(limited.ReadUint32(1), whole.ReadUint32(1));
    ASSERT_EQ(Colours(limited), Colours(whole));
  }
}

// Which clears stay within what was drawn: a sentinel set after a clear,
// where nothing draws, outlives the next clear only when that clear is
// limited. Limited or whole, everything drawn is cleared. Each case draws
// a cover and an edge line between its steps before and after, the line
// 21 pixels wide from before the clear on: what the clear keeps recorded
// and what entering records reach as far as the line.
TEST_F(LimitedClearTest, ClearsStayWithinWhatWasDrawnWhereTheFboKnowsIt) {
  korvo::Shader program = CoverProgram();
  using Step = std::function<void(korvo::Fbo&)>;
  const struct {
    const char* what;
    Step before, after;
    bool limited;
  } cases[] = {
      {"entered with a viewport", [](korvo::Fbo& fbo) { fbo.RenderTarget(0, 0, 300, 200); }, {}, true},
      // The clear keeps the viewport in force recorded.
      {"drawn after the clear without setting the viewport again", {}, {}, true},
      {"entered with its own viewport, replaced before drawing",
       [](korvo::Fbo& fbo) {
         fbo.RenderTarget();
         fbo.SetViewport(0, 0, 50, 60);
       },
       {}, false},
      {"drawn with its own viewport, replaced afterwards", [](korvo::Fbo& fbo) { fbo.RenderTarget(); },
       [](korvo::Fbo& fbo) { fbo.SetViewport(0, 0, 50, 60); }, false},
      {"entered with a viewport GL refuses, drawn with the one before",
       [](korvo::Fbo& fbo) {
         fbo.RenderTarget(0, 0, -1, 10);
         EXPECT_EQ(glGetError(), GLenum(GL_INVALID_VALUE));
       },
       {}, false},
      {"a new clear colour", {}, [](korvo::Fbo&) { glClearColor(0.0f, 0.0f, 1.0f, 1.0f); }, false},
      {"an attachment added",
       [](korvo::Fbo& fbo) {
         fbo.AddDepthTex();
         fbo.RenderTarget(0, 0, 100, 100);
       },
       {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    korvo::Fbo fbo = ClearedTargetWithSentinels(21.0f);
    if (c.before) c.before(fbo);
    Draw(program, 3, {0.5f, 0.5f, 0.5f, 1.0f}, false);
    Draw(program, 3, {1.0f, 1.0f, 0.5f, 1.0f}, true);
    if (c.after) c.after(fbo);
    ASSERT_NE(fbo.ReadUint32(1), ClearedIds(true)) << "nothing was drawn";
    fbo.Clear();
    EXPECT_EQ(fbo.ReadUint32(1), ClearedIds(c.limited));
    GLfloat clearcolour[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clearcolour);
    std::vector<uint8_t> colours;
    for (int texel = 0; texel < kSide * kTall; ++texel)
      for (float channel : clearcolour) colours.push_back(uint8_t(channel * 255));
    if (c.limited) std::copy_n(std::array<uint8_t, 4>{0, 255, 0, 255}.begin(), 4, colours.end() - 4);
    EXPECT_TRUE(Colours(fbo) == colours);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glLineWidth(1.0f);
  }
}

// Float and depth attachments, a clear colour out of the 0..1 range and a
// clear depth other than 1: limited clears leave every attachment as whole
// clears do, and keep the sentinels set after each frame. Depth is written
// where the cover draws (depth test always passing).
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
    limited.RenderTarget(v.x, v.y, v.width, v.height);
    limited.Clear();
    DrawCoverAndEdge(program, base, 0.5f, &limited);
    ClearWhole(whole);
    // What the limited clear kept of the last frame's sentinels.
    if (base > 1) PlantSentinels(whole);
    glViewport(v.x, v.y, v.width, v.height);
    DrawCoverAndEdge(program, base, 0.5f);
    ++base;
    ASSERT_EQ(limited.ReadUint32(1), whole.ReadUint32(1));
    ASSERT_TRUE(floats(limited) == floats(whole));
    ASSERT_TRUE(depths(limited) == depths(whole));
    PlantSentinels(limited);
  }
  // Top left, never drawn: what the first clear, a whole one, wrote.
  EXPECT_EQ(floats(limited)[size_t(kTall - 1) * kSide * 4], -0.5f) << "the clear colour was clamped";
}

// A wide line reaches past its viewport's edge, so the limited clear must
// reach past it too, whether the width is set through the Fbo after
// entering or left by earlier drawing before it.
TEST_F(LimitedClearTest, WideLinesReachPastTheirViewportAndAreClearedAllTheSame) {
  korvo::Shader program = CoverProgram();
  const struct {
    const char* what;
    Viewport viewport;
    float width;
    bool setBeforeEntering;
    int pastx;  // a column past the viewport that the line reaches
  } cases[] = {
      {"21 wide, set through the Fbo", {0, 0, 400, 300}, 21.0f, false, 405},
      {"9 wide, set plainly before entering", {10, 20, 100, 100}, 9.0f, true, 113},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    korvo::Fbo fbo = ClearedTargetWithSentinels(1.0f);
    const Viewport& v = c.viewport;
    if (c.setBeforeEntering) glLineWidth(c.width);
    fbo.RenderTarget(v.x, v.y, v.width, v.height);
    if (!c.setBeforeEntering) fbo.SetLineWidth(c.width);
    Draw(program, 5, {1.0f, 1.0f, 1.0f, 1.0f}, true);
    fbo.SetLineWidth(1.0f);
    std::vector<uint32_t> ids = fbo.ReadUint32(1);
    ASSERT_NE(ids[size_t(v.y + v.height / 2) * kSide + c.pastx], 0u) << "the line does not reach there on this driver";
    fbo.Clear();
    EXPECT_EQ(fbo.ReadUint32(1), ClearedIds(true));
  }
}

// ---- The viewer's frames ---------------------------------------------------

// The viewer's frames into staging through the built-in pipeline, window
// sizes changing between them, against the same frames drawn after a whole
// clear of staging by hand: the identifiers (what a pick reads) and the
// colour are the same, the pick finds the same point, and the sentinels
// set after each frame outlive the next frame's clear.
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
    // Where ours kept the sentinels set after its last frame.
    if (&window != &windows[0]) PlantSentinels(whole->Fbos.at("staging"));
    glFinish();

    const korvo::Fbo& ours = limited->Fbos.at("staging");
    const korvo::Fbo& reference = whole->Fbos.at("staging");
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
    PlantSentinels(ours);
  }
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

}  // namespace
