// Frame time of the viewer: DrawFrame through the built-in pipeline "graph"
// into a hidden 800 x 600 GLFW window, then the buffer swap and glFinish, on
// generated charts held in memory:
//
//   empty:             no plots (clear, axes, copy)
//   scatter 100k / 1M: squares of the smallest size, scattered
//   line 1M:           one line strip, a random walk across the window
//   candle 100k:       candles side by side across the window
//
// Beside them, a bare frame (clear a 4096 x 4096 colour and a 4096 x 4096
// unsigned integer attachment, blit 800 x 600 to the window, swap, finish),
// the same with 100,000 bare instanced squares, and a pick (the id
// attachment read back and probed). Times are wall clock
// per frame (manual timing); swap interval 0.
#include <benchmark/benchmark.h>

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "graph/frame.h"
#include "graph/pick.h"
#include "korvo/gl.h"
#include "korvo/pipeline.h"
#include "korvo/vbo.h"

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr int kStaging = 4096;

GLFWwindow* window = nullptr;

// The hidden window with its current context, made once.
void NeedWindow() {
  if (window) return;
  if (!glfwInit()) {
    std::fprintf(stderr, "the frame benchmark needs an X display (run it under xvfb-run)\n");
    std::exit(1);
  }
  glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
  window = glfwCreateWindow(kWidth, kHeight, "Tarnel frame benchmark", nullptr, nullptr);
  if (!window) {
    std::fprintf(stderr, "cannot create the window and its GL context\n");
    std::exit(1);
  }
  glfwMakeContextCurrent(window);
  glfwSwapInterval(0);
  glEnable(GL_TEXTURE_2D);
}

enum class Kind { Empty, Scatter, Line, Candle };

// The scene for a chart of kind with points values, built once per run
// like the entry builds its own: pipeline, chart with its plots set up,
// axis vertex array.
graph::Scene& SceneFor(Kind kind, int points) {
  static std::map<std::pair<Kind, int>, std::unique_ptr<graph::Scene>> scenes;
  auto& slot = scenes[{kind, points}];
  if (slot) return *slot;
  NeedWindow();
  slot = std::make_unique<graph::Scene>();
  graph::Scene& scene = *slot;
  auto pipeline = korvo::LoadNamedPipeline("graph");
  if (!pipeline) {
    std::fprintf(stderr, "%s\n", pipeline.error().text.c_str());
    std::exit(1);
  }
  scene.pipeline = std::move(*pipeline);
  scene.axesvao = korvo::NewVao();

  graph::SeriesMap& data = scene.chart.Data;
  auto constant = [&](const std::string& name, float value) {
    data.emplace(name, std::make_unique<graph::DataSeriesConst>(value));
  };
  constant("Zero", 0);
  constant("One", 1);
  constant("Half", 0.5f);
  if (kind == Kind::Empty) return scene;

  // x evenly across -0.95..0.95; y a bounded random walk (lines, candles)
  // or uniform (points).
  std::mt19937 random(7);
  std::uniform_real_distribution<float> uniform(-0.95f, 0.95f);
  const size_t n = size_t(points);
  std::vector<float> x(n), y(n), close(n), low(n), high(n);
  float walk = 0;
  for (size_t i = 0; i < n; ++i) {
    x[i] = -0.95f + 1.9f * float(i) / float(n);
    walk = std::clamp(walk + uniform(random) * 0.02f, -0.8f, 0.8f);
    y[i] = kind == Kind::Scatter ? uniform(random) : walk;
    close[i] = walk + uniform(random) * 0.02f;
    low[i] = std::min(y[i], close[i]) - 0.01f;
    high[i] = std::max(y[i], close[i]) + 0.01f;
  }
  auto series = [&](const std::string& name, std::vector<float> values) {
    data.emplace(name, std::make_unique<graph::DataSeriesArr>(std::move(values)));
  };
  series("x", std::move(x));
  series("y", std::move(y));

  graph::Plot plot;
  plot.Name = "generated";
  plot.Values = {"x", "y", "Zero", "Zero", "One", "Half", "Zero", "One"};
  if (kind == Kind::Scatter) plot.Style = "Scatter";
  if (kind == Kind::Line) plot.Style = "Line";
  if (kind == Kind::Candle) {
    plot.Style = "Candle";
    // Bodies 60 % of the spacing wide: well under a pixel, so the
    // one-pixel minimum decides what is drawn, as when zoomed out.
    constant("Width", 1.9f / float(points) * 0.6f);
    plot.Values[3] = "Width";
    series("close", std::move(close));
    series("low", std::move(low));
    series("high", std::move(high));
    plot.Values.insert(plot.Values.end(), {"close", "low", "high"});
  }
  plot.SetupVAO(data);
  scene.chart.Plots.push_back(plot);
  return scene;
}

// One viewer frame: draw, swap, wait for the GPU.
void ViewerFrame(graph::Scene& scene) {
  int dimx = 0, dimy = 0;
  glfwGetFramebufferSize(window, &dimx, &dimy);
  graph::DrawFrame(scene, graph::NewChartView(), dimx, dimy);
  glfwSwapBuffers(window);
  glFinish();
}

void BM_Frame(benchmark::State& state, Kind kind) {
  const int points = int(state.range(0));
  graph::Scene& scene = SceneFor(kind, points);
  ViewerFrame(scene);  // first use of the programs and buffers
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    ViewerFrame(scene);
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  if (glGetError() != GL_NO_ERROR) state.SkipWithError("GL error");
  state.SetItemsProcessed(int64_t(state.iterations()) * points);
}

// The bare frame's target: a 4096 x 4096 colour and a 4096 x 4096 unsigned
// integer attachment, both drawn to.
struct BareTarget {
  GLuint fbo = 0;
  GLuint textures[2] = {0, 0};
};

const BareTarget& Bare() {
  static BareTarget target = [] {
    NeedWindow();
    BareTarget made;
    glGenFramebuffers(1, &made.fbo);
    glGenTextures(2, made.textures);
    glBindTexture(GL_TEXTURE_2D, made.textures[0]);
    glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA8, kStaging, kStaging);
    glBindTexture(GL_TEXTURE_2D, made.textures[1]);
    glTexStorage2D(GL_TEXTURE_2D, 1, GL_R32UI, kStaging, kStaging);
    glBindFramebuffer(GL_FRAMEBUFFER, made.fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, made.textures[0], 0);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT1, GL_TEXTURE_2D, made.textures[1], 0);
    const GLenum buffers[2] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1};
    glDrawBuffers(2, buffers);
    return made;
  }();
  return target;
}

// The least a frame of this shape costs: clear both attachments, run draw
// (nothing for the bare frame), blit the window's part, swap and finish.
template <class DrawFn>
void BareFrame(const DrawFn& draw) {
  const BareTarget& target = Bare();
  const float black[4] = {0, 0, 0, 0};
  const GLuint none[4] = {0, 0, 0, 0};
  glBindFramebuffer(GL_FRAMEBUFFER, target.fbo);
  glClearBufferfv(GL_COLOR, 0, black);
  glClearBufferuiv(GL_COLOR, 1, none);
  glViewport(0, 0, kWidth, kHeight);
  draw();
  glBindFramebuffer(GL_READ_FRAMEBUFFER, target.fbo);
  glReadBuffer(GL_COLOR_ATTACHMENT0);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  glBlitFramebuffer(0, 0, kWidth, kHeight, 0, 0, kWidth, kHeight, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  glfwSwapBuffers(window);
  glFinish();
}

template <class DrawFn>
void TimeBareFrames(benchmark::State& state, const DrawFn& draw) {
  BareFrame(draw);
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    BareFrame(draw);
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  if (glGetError() != GL_NO_ERROR) state.SkipWithError("GL error");
}

void BM_BareFrame(benchmark::State& state) {
  TimeBareFrames(state, [] {});
}

// Squares drawn the least costly way that still writes colour and an id:
// one vec2 per instance, the smallest square of the viewer (1/256 on either
// side), a constant colour. The like-for-like floor for the scatter frames.
constexpr const char* kBareSquaresVertex = R"(#version 420
layout(location = 1) in vec2 xy;
flat out uint id;
const vec2 corners[4] = vec2[4](vec2(-1.0, -1.0), vec2(1.0, -1.0), vec2(1.0, 1.0), vec2(-1.0, 1.0));
void main() {
  gl_Position = vec4(xy + corners[gl_VertexID] / 256.0, 0.0, 1.0);
  id = uint(gl_InstanceID) + 1u;
}
)";

constexpr const char* kBareSquaresFragment = R"(#version 420
flat in uint id;
layout(location = 0) out vec4 color;
layout(location = 1) out uint uid;
void main() {
  color = vec4(1.0, 0.5, 0.0, 1.0);
  uid = id;
}
)";

GLuint BareProgram() {
  GLuint program = glCreateProgram();
  for (auto [kind, text] : {std::pair{GLenum(GL_VERTEX_SHADER), kBareSquaresVertex},
                            std::pair{GLenum(GL_FRAGMENT_SHADER), kBareSquaresFragment}}) {
    GLuint stage = glCreateShader(kind);
    glShaderSource(stage, 1, &text, nullptr);
    glCompileShader(stage);
    glAttachShader(program, stage);
  }
  glLinkProgram(program);
  GLint linked = GL_FALSE;
  glGetProgramiv(program, GL_LINK_STATUS, &linked);
  if (!linked) {
    std::fprintf(stderr, "the bare squares program does not link\n");
    std::exit(1);
  }
  return program;
}

void BM_BareSquares(benchmark::State& state) {
  NeedWindow();
  const GLsizei points = GLsizei(state.range(0));
  std::mt19937 random(7);
  std::uniform_real_distribution<float> uniform(-0.95f, 0.95f);
  std::vector<float> xy(size_t(points) * 2);
  for (size_t i = 0; i < xy.size(); i += 2) {
    xy[i] = -0.95f + 1.9f * float(i / 2) / float(points);
    xy[i + 1] = uniform(random);
  }
  GLuint vao = 0, buffer = 0;
  glGenVertexArrays(1, &vao);
  glBindVertexArray(vao);
  glGenBuffers(1, &buffer);
  glBindBuffer(GL_ARRAY_BUFFER, buffer);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(xy.size() * sizeof(float)), xy.data(), GL_STATIC_DRAW);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
  glVertexAttribDivisor(1, 1);
  const GLuint program = BareProgram();
  TimeBareFrames(state, [&] {
    glUseProgram(program);
    glBindVertexArray(vao);
    glDrawArraysInstanced(GL_TRIANGLE_FAN, 0, 4, points);
  });
  glUseProgram(0);
  state.SetItemsProcessed(int64_t(state.iterations()) * points);
}

// A click on the middle point of a 100,000-point scatter chart: read the id
// attachment back (64 MiB), probe, print "generated <offset>" and isolate.
void BM_Pick(benchmark::State& state) {
  graph::Scene& scene = SceneFor(Kind::Scatter, 100'000);
  ViewerFrame(scene);
  // Whether a point lies under the click, so that each pick prints and
  // isolates as a real one does.
  std::vector<uint32_t> ids = scene.pipeline.Fbos.at("staging").ReadUint32(1);
  state.counters["on_a_point"] = graph::ProbeClickTrace(ids, kWidth / 2, kHeight / 2, kHeight) != 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    graph::Pick(scene.chart, scene.pipeline, kWidth / 2, kHeight / 2, kHeight);
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  if (glGetError() != GL_NO_ERROR) state.SkipWithError("GL error");
}

// Fixed iteration counts keep the whole run within a few minutes on the
// software rasteriser.
BENCHMARK(BM_BareFrame)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(60);
BENCHMARK(BM_BareSquares)->Arg(100'000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(30);
BENCHMARK_CAPTURE(BM_Frame, empty, Kind::Empty)->Arg(0)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(60);
BENCHMARK_CAPTURE(BM_Frame, scatter, Kind::Scatter)
    ->Arg(100'000)->Iterations(30)
    ->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK_CAPTURE(BM_Frame, scatter, Kind::Scatter)
    ->Arg(1'000'000)->Iterations(8)
    ->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK_CAPTURE(BM_Frame, line, Kind::Line)
    ->Arg(1'000'000)->Iterations(8)
    ->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK_CAPTURE(BM_Frame, candle, Kind::Candle)
    ->Arg(100'000)->Iterations(20)
    ->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_Pick)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

}  // namespace

// The window comes first, so that the output names the renderer measured.
int main(int argc, char** argv) {
  NeedWindow();
  benchmark::AddCustomContext("GL_RENDERER", reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
  benchmark::AddCustomContext("GL_VERSION", reinterpret_cast<const char*>(glGetString(GL_VERSION)));
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
