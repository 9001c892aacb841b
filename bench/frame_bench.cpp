// Frame time of the viewer: DrawFrame through the built-in pipeline "graph"
// into a hidden 800 x 600 GLFW window, then the buffer swap and glFinish, on
// generated charts held in memory:
//
//   empty:             no plots (clear, axes, copy)
//   scatter 100k / 1M: squares of the smallest size, scattered
//   line 1M:           one line strip, a random walk across the window
//   candle 100k:       candles side by side across the window
//
// Beside them, bare frames with as little GL as possible: the copy and swap
// alone (blit 800 x 600 to the window, swap, finish), the same after
// clearing a 4096 x 4096 colour and a 4096 x 4096 unsigned integer
// attachment whole or only where the window's part lies (by filling the
// textures, or with the scissor), the same with one line drawn, the viewer
// charts' own draw calls made
// straight (their programs and vertex arrays, no viewer code), and the same
// geometry drawn by minimal programs; and a pick (the rows of the id
// attachment its probes reach read back and probed). Times are wall clock
// per frame (manual timing), with the median frame and the median CPU time
// of the whole process per frame beside the mean; swap interval 0.
//
// Each plot path against the other in the same run (Reference: every
// point, as Chart::Draw; Fastest: what DrawChartPlots chooses), on
//
//   empty, scatter 100k, 1M: the smallest squares, all in view
//   line 100k, line 10M x100: a random walk, the 10M one seen zoomed 100 x
//                             into its middle, beside the 100k one whole
//   candle 100k:             as above
//   candle 100k over a line: the same candles over a two-point line, which
//                             goes through the driver, so that the candles
//                             drawn on the CPU read staging back first
//
// with the resident size of the process after the timed frames (rss_MB);
// and 10M squares, 3 + 22 = 25 frames each, for their resident size.
//
// The fastest path's 1M squares drawn on the CPU in one band of rows
// against one band per core (bands 0), wall time per frame.
//
// The run starts as the entry does, with KeepFreedMemory;
// --release-freed-memory (first argument) leaves malloc's defaults, to
// show what keeping freed memory gains.
#include <benchmark/benchmark.h>

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <memory>
#include <new>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "bench_arguments.h"
#include "own_memory.h"
#include "graph/draw/cpu_bands.h"
#include "graph/draw/frame.h"
#include "graph/draw/pick.h"
#include "korvo/gl.h"
#include "korvo/pipeline.h"
#include "korvo/vbo.h"

// Allocations through operator new on the calling thread (the driver's
// own threads allocate too), counted so that a viewer frame can show it
// makes none of its own. The standard library's operator delete
// frees with std::free, which matches. Not inlined, so that the compiler
// does not pair the malloc inside with sized deletes.
thread_local long allocations = 0;

[[gnu::noinline]] void* operator new(std::size_t size) {
  ++allocations;
  if (void* block = std::malloc(size ? size : 1)) return block;
  throw std::bad_alloc();
}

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

enum class Kind { Empty, Scatter, Line, Candle, CandleOverLine };

// The values of a generated chart: x evenly across -0.95..0.95; y a bounded
// random walk (lines, candles) or uniform (points); the candles' closing
// values near the walk, their wicks 0.01 beyond the body.
struct Points {
  std::vector<float> x, y, close, low, high;
};

Points MakePoints(Kind kind, size_t n) {
  std::mt19937 random(7);
  std::uniform_real_distribution<float> uniform(-0.95f, 0.95f);
  Points made{std::vector<float>(n), std::vector<float>(n), std::vector<float>(n), std::vector<float>(n),
              std::vector<float>(n)};
  float walk = 0;
  for (size_t i = 0; i < n; ++i) {
    made.x[i] = -0.95f + 1.9f * float(i) / float(n);
    walk = std::clamp(walk + uniform(random) * 0.02f, -0.8f, 0.8f);
    made.y[i] = kind == Kind::Scatter ? uniform(random) : walk;
    made.close[i] = walk + uniform(random) * 0.02f;
    made.low[i] = std::min(made.y[i], made.close[i]) - 0.01f;
    made.high[i] = std::max(made.y[i], made.close[i]) + 0.01f;
  }
  return made;
}

// Candle bodies 60 % of the spacing wide: well under a pixel, so the
// one-pixel minimum decides what is drawn, as when zoomed out.
float CandleWidth(int points) { return 1.9f / float(points) * 0.6f; }

// CPU time of the whole process, the driver's rasteriser threads included.
double ProcessCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

double Median(std::vector<double>& values) {
  std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
  return values[values.size() / 2];
}

// Times each iteration of run (one frame) and reports the median frame
// beside the mean, the median CPU time of the whole process per frame (on
// a loaded machine steadier than wall-clock time, since time spent waiting
// for a core does not count), and the allocations (operator new) per frame.
template <class FrameFn>
void TimeFrames(benchmark::State& state, const FrameFn& run) {
  std::vector<double> times, cpu;
  times.reserve(size_t(state.max_iterations));  // no allocation between frames
  cpu.reserve(size_t(state.max_iterations));
  const long before = allocations;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    const double cpustart = ProcessCpuSeconds();
    run();
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    cpu.push_back(ProcessCpuSeconds() - cpustart);
    state.SetIterationTime(seconds);
    times.push_back(seconds);
  }
  const long made = allocations - before;
  if (times.empty()) return;
  state.counters["allocs_per_frame"] = double(made) / double(times.size());
  state.counters["median_ms"] = Median(times) * 1000;
  state.counters["cpu_ms"] = Median(cpu) * 1000;
}

// The scene for a chart of kind with points values, built once per run
// like the entry builds its own: pipeline, chart with its plots set up,
// axis vertex array.
graph::Scene& SceneFor(Kind kind, int points) {
  static std::map<std::pair<Kind, int>, std::unique_ptr<graph::Scene>> scenes;
  auto& slot = scenes[{kind, points}];
  if (slot) return *slot;
  NeedWindow();
  korvo::Result<graph::Scene> made = graph::NewScene();
  if (!made) {
    std::fprintf(stderr, "%s\n", made.error().text.c_str());
    std::exit(1);
  }
  slot = std::make_unique<graph::Scene>(std::move(*made));
  graph::Scene& scene = *slot;

  graph::SeriesMap& data = scene.chart.Data;
  auto constant = [&](const std::string& name, float value) {
    data.emplace(name, std::make_unique<graph::DataSeriesConst>(value));
  };
  constant("Zero", 0);
  constant("One", 1);
  constant("Half", 0.5f);
  if (kind == Kind::Empty) return scene;

  Points generated = MakePoints(kind, size_t(points));
  auto series = [&](const std::string& name, std::vector<float> values) {
    data.emplace(name, std::make_unique<graph::DataSeriesArr>(std::move(values)));
  };
  series("x", std::move(generated.x));
  series("y", std::move(generated.y));

  graph::Plot plot;
  plot.Name = "generated";
  plot.Values = {"x", "y", "Zero", "Zero", "One", "Half", "Zero", "One"};
  if (kind == Kind::Scatter) plot.Style = "Scatter";
  if (kind == Kind::Line) plot.Style = "Line";
  if (kind == Kind::Candle || kind == Kind::CandleOverLine) {
    plot.Style = "Candle";
    constant("Width", CandleWidth(points));
    plot.Values[3] = "Width";
    series("close", std::move(generated.close));
    series("low", std::move(generated.low));
    series("high", std::move(generated.high));
    plot.Values.insert(plot.Values.end(), {"close", "low", "high"});
  }
  plot.SetupVAO(data);
  scene.chart.Plots.push_back(plot);
  if (kind == Kind::CandleOverLine) {
    series("linex", {-0.9f, 0.9f});
    series("liney", {-0.5f, 0.5f});
    graph::Plot line;
    line.Name = "line";
    line.Style = "Line";
    line.Values = {"linex", "liney", "Zero", "Zero", "One", "One", "One", "One"};
    line.SetupVAO(data);
    scene.chart.Plots.push_back(line);
  }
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
  // First use of the programs and buffers; the driver compiles what it
  // needs for the state of each stage over the first frames.
  for (int frame = 0; frame < 3; ++frame) ViewerFrame(scene);
  TimeFrames(state, [&] { ViewerFrame(scene); });
  if (glGetError() != GL_NO_ERROR) state.SkipWithError("GL error");
  state.SetItemsProcessed(int64_t(state.iterations()) * points);
}

// Frames of a chart through one plot path, with the view zoomed by zoom
// in x about the middle of the chart.
void BM_FramePath(benchmark::State& state, Kind kind, graph::PlotPath path, float zoom) {
  const int points = int(state.range(0));
  graph::Scene& scene = SceneFor(kind, points);
  scene.plotPath = path;
  graph::ChartView view = graph::NewChartView();
  view.scalex = zoom;
  auto frame = [&] {
    int dimx = 0, dimy = 0;
    glfwGetFramebufferSize(window, &dimx, &dimy);
    graph::DrawFrame(scene, view, dimx, dimy);
    glfwSwapBuffers(window);
    glFinish();
  };
  for (int warmup = 0; warmup < 3; ++warmup) frame();
  TimeFrames(state, frame);
  state.counters["rss_MB"] = double(StatusBytes("VmRSS:")) / 1e6;
  if (glGetError() != GL_NO_ERROR) state.SkipWithError("GL error");
  state.SetItemsProcessed(int64_t(state.iterations()) * points);
}

// Frames of the 1M squares on the fastest path, the CPU's squares drawn in
// state.range(1) bands (0: one per core).
void BM_FrameBands(benchmark::State& state) {
  const int points = int(state.range(0));
  graph::Scene& scene = SceneFor(Kind::Scatter, points);
  scene.plotPath = graph::PlotPath::Fastest;
  scene.cpuMarks.bands = unsigned(state.range(1));
  auto frame = [&] {
    int dimx = 0, dimy = 0;
    glfwGetFramebufferSize(window, &dimx, &dimy);
    graph::DrawFrame(scene, graph::NewChartView(), dimx, dimy);
    glfwSwapBuffers(window);
    glFinish();
  };
  for (int warmup = 0; warmup < 3; ++warmup) frame();
  TimeFrames(state, frame);
  scene.cpuMarks.bands = 0;
  state.counters["bands"] = double(graph::BandCount(unsigned(state.range(1)), kHeight));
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

// How a bare frame clears its target: not at all; the window's part with
// the textures filled directly (what staging's limited clear does); the
// window's part with the scissor (the driver draws a rectangle); whole.
enum class Clearing { None, Window, WindowScissor, Whole };

void ClearBareTarget(const BareTarget& target, Clearing clearing) {
  static constexpr float black[4] = {0, 0, 0, 0};
  static constexpr GLuint none[4] = {0, 0, 0, 0};
  if (clearing == Clearing::None) return;
  if (clearing == Clearing::Window) {
    glClearTexSubImage(target.textures[0], 0, 0, 0, 0, kWidth, kHeight, 1, GL_RGBA, GL_FLOAT, black);
    glClearTexSubImage(target.textures[1], 0, 0, 0, 0, kWidth, kHeight, 1, GL_RED_INTEGER, GL_UNSIGNED_INT, none);
    return;
  }
  if (clearing == Clearing::WindowScissor) {
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, kWidth, kHeight);
  }
  glClearBufferfv(GL_COLOR, 0, black);
  glClearBufferuiv(GL_COLOR, 1, none);
  glDisable(GL_SCISSOR_TEST);
}

// The least a frame of this shape costs: clear both attachments, run draw
// (nothing for the bare frame), blit the window's part, swap and finish.
template <class DrawFn>
void BareFrame(Clearing clearing, const DrawFn& draw) {
  const BareTarget& target = Bare();
  glBindFramebuffer(GL_FRAMEBUFFER, target.fbo);
  ClearBareTarget(target, clearing);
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
void TimeBareFrames(benchmark::State& state, Clearing clearing, const DrawFn& draw) {
  BareFrame(clearing, draw);
  TimeFrames(state, [&] { BareFrame(clearing, draw); });
  if (glGetError() != GL_NO_ERROR) state.SkipWithError("GL error");
}

void BM_CopyAndSwap(benchmark::State& state) {
  TimeBareFrames(state, Clearing::None, [] {});
}

void BM_BareFrame(benchmark::State& state) {
  TimeBareFrames(state, Clearing::Whole, [] {});
}

void BM_BareFrameWindowClear(benchmark::State& state) {
  TimeBareFrames(state, Clearing::Window, [] {});
}

void BM_BareFrameWindowScissorClear(benchmark::State& state) {
  TimeBareFrames(state, Clearing::WindowScissor, [] {});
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

// Line strip vertices: one vec2 each, as wide as the viewer's lines after
// its first frame (2 pixels, left by the axes).
constexpr const char* kBareLineVertex = R"(#version 420
layout(location = 1) in vec2 xy;
flat out uint id;
void main() {
  gl_Position = vec4(xy, 0.0, 1.0);
  id = uint(gl_VertexID) + 1u;
}
)";

// Candles as the viewer draws them, 12 vertices each (body and wick, one
// pixel wider and taller), from (x, open, close) and (low, high) per
// instance and the width as a uniform.
constexpr const char* kBareCandlesVertex = R"(#version 420
layout(location = 1) in vec3 xoc;
layout(location = 2) in vec2 lowhigh;
uniform float width;
uniform vec2 screenres;
flat out uint id;
void main() {
  vec2 o = 2.0 / screenres;
  int v = gl_VertexID;
  bool body = v < 6;
  int k = body ? v : v - 6;
  bool right = k == 1 || k == 2 || k == 4;
  bool up = k == 0 || k == 1 || k == 3;
  float half_width = body ? width / 2.0 : width / 8.0;
  float upper = body ? max(xoc.y, xoc.z) : lowhigh.x;
  float lower = body ? min(xoc.y, xoc.z) : lowhigh.y;
  vec2 p = vec2(xoc.x + (right ? half_width : -half_width), up ? upper : lower);
  gl_Position = vec4(p + vec2(right ? o.x : 0.0, up ? o.y : 0.0), 0.0, 1.0);
  id = uint(gl_InstanceID) + 1u;
}
)";

constexpr const char* kBareFragment = R"(#version 420
flat in uint id;
layout(location = 0) out vec4 color;
layout(location = 1) out uint uid;
void main() {
  color = vec4(1.0, 0.5, 0.0, 1.0);
  uid = id;
}
)";

GLuint BareProgram(const char* vertex) {
  GLuint program = glCreateProgram();
  for (auto [kind, text] :
       {std::pair{GLenum(GL_VERTEX_SHADER), vertex}, std::pair{GLenum(GL_FRAGMENT_SHADER), kBareFragment}}) {
    GLuint stage = glCreateShader(kind);
    glShaderSource(stage, 1, &text, nullptr);
    glCompileShader(stage);
    glAttachShader(program, stage);
  }
  glLinkProgram(program);
  GLint linked = GL_FALSE;
  glGetProgramiv(program, GL_LINK_STATUS, &linked);
  if (!linked) {
    std::fprintf(stderr, "a bare program does not link\n");
    std::exit(1);
  }
  return program;
}

// A vertex array with one buffer per attribute: attribute location i + 1
// reads columns[i] interleaved, sizes[i] values per vertex or instance.
GLuint BareVao(const std::vector<std::vector<float>>& columns, const std::vector<int>& sizes, bool instanced) {
  GLuint vao = 0;
  glGenVertexArrays(1, &vao);
  glBindVertexArray(vao);
  for (size_t i = 0; i < columns.size(); ++i) {
    GLuint buffer = 0;
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(columns[i].size() * sizeof(float)), columns[i].data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(GLuint(i + 1));
    glVertexAttribPointer(GLuint(i + 1), sizes[i], GL_FLOAT, GL_FALSE, 0, nullptr);
    if (instanced) glVertexAttribDivisor(GLuint(i + 1), 1);
  }
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  return vao;
}

// Interleaves columns of equal length: (a[0], b[0], ..., a[1], b[1], ...).
std::vector<float> Interleave(const std::vector<const std::vector<float>*>& columns) {
  std::vector<float> out;
  out.reserve(columns.size() * columns[0]->size());
  for (size_t i = 0; i < columns[0]->size(); ++i)
    for (const std::vector<float>* column : columns) out.push_back((*column)[i]);
  return out;
}

// The bare frame (staging's part cleared) with the scatter chart's squares.
void BM_BareSquares(benchmark::State& state) {
  NeedWindow();
  const GLsizei points = GLsizei(state.range(0));
  Points made = MakePoints(Kind::Scatter, size_t(points));
  const GLuint vao = BareVao({Interleave({&made.x, &made.y})}, {2}, true);
  const GLuint program = BareProgram(kBareSquaresVertex);
  TimeBareFrames(state, Clearing::Window, [&] {
    glUseProgram(program);
    glBindVertexArray(vao);
    glDrawArraysInstanced(GL_TRIANGLE_FAN, 0, 4, points);
  });
  glUseProgram(0);
  state.SetItemsProcessed(int64_t(state.iterations()) * points);
}

// The bare frame with the line chart's strip.
void BM_BareLine(benchmark::State& state) {
  NeedWindow();
  const GLsizei points = GLsizei(state.range(0));
  Points made = MakePoints(Kind::Line, size_t(points));
  const GLuint vao = BareVao({Interleave({&made.x, &made.y})}, {2}, false);
  const GLuint program = BareProgram(kBareLineVertex);
  TimeBareFrames(state, Clearing::Window, [&] {
    glUseProgram(program);
    glBindVertexArray(vao);
    glLineWidth(2.0f);
    glDrawArrays(GL_LINE_STRIP, 0, points);
  });
  glUseProgram(0);
  state.SetItemsProcessed(int64_t(state.iterations()) * points);
}

// The bare frame with the candle chart's candles.
void BM_BareCandles(benchmark::State& state) {
  NeedWindow();
  const int points = int(state.range(0));
  Points made = MakePoints(Kind::Candle, size_t(points));
  const GLuint vao =
      BareVao({Interleave({&made.x, &made.y, &made.close}), Interleave({&made.low, &made.high})}, {3, 2}, true);
  const GLuint program = BareProgram(kBareCandlesVertex);
  glUseProgram(program);
  glUniform1f(glGetUniformLocation(program, "width"), CandleWidth(points));
  glUniform2f(glGetUniformLocation(program, "screenres"), float(kWidth), float(kHeight));
  TimeBareFrames(state, Clearing::Window, [&] {
    glUseProgram(program);
    glBindVertexArray(vao);
    glDrawArraysInstanced(GL_TRIANGLES, 0, 12, points);
  });
  glUseProgram(0);
  state.SetItemsProcessed(int64_t(state.iterations()) * points);
}

// The bare frame with one 2-pixel line across the window: what the driver
// needs for a frame that draws anything at all into the target, as an
// empty chart does with its axes.
void BM_BareFrameOneLine(benchmark::State& state) {
  NeedWindow();
  const GLuint vao = BareVao({{-0.9f, -0.5f, 0.9f, 0.5f}}, {2}, false);
  const GLuint program = BareProgram(kBareLineVertex);
  TimeBareFrames(state, Clearing::Window, [&] {
    glUseProgram(program);
    glBindVertexArray(vao);
    glLineWidth(2.0f);
    glDrawArrays(GL_LINES, 0, 2);
  });
  glUseProgram(0);
}

// The bare frame with the viewer chart's own draw: its program, uniforms
// and vertex array (channels as the plot set them up), called straight
// with no viewer code in between, and no axes. What the driver needs for
// the points as the viewer's shaders draw them; the viewer frame adds the
// pipeline's stages, the axes and the copy through its program.
void BM_BareViewerDraw(benchmark::State& state, Kind kind) {
  const int points = int(state.range(0));
  graph::Scene& scene = SceneFor(kind, points);
  const graph::Plot& plot = scene.chart.Plots.at(0);
  const char* name = kind == Kind::Scatter ? "graphpoints" : kind == Kind::Line ? "graphlines" : "graphcandles";
  const GLuint program = scene.pipeline.Shaders.at(name).program;
  const graph::Transform graphxfrm = graph::NewChartView().GraphXfrm();
  TimeBareFrames(state, Clearing::Window, [&] {
    glUseProgram(program);
    glUniformMatrix4fv(glGetUniformLocation(program, "graphxfrm"), 1, GL_FALSE, graphxfrm.data());
    glUniform1ui(glGetUniformLocation(program, "startuid"), GLuint(plot.startuid));
    glUniform3f(glGetUniformLocation(program, "colorshift"), plot.ColorShift[0], plot.ColorShift[1],
                plot.ColorShift[2]);
    glUniform2f(glGetUniformLocation(program, "screenres"), float(kWidth), float(kHeight));
    glLineWidth(2.0f);
    glBindVertexArray(plot.vao);
    if (kind == Kind::Scatter) glDrawArraysInstanced(GL_TRIANGLE_FAN, 0, 4, points);
    if (kind == Kind::Line) glDrawArrays(GL_LINE_STRIP, 0, points);
    if (kind == Kind::Candle) glDrawArraysInstanced(GL_TRIANGLES, 0, 12, points);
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
  TimeFrames(state, [&] { graph::Pick(scene.chart, scene.pipeline, kWidth / 2, kHeight / 2, kHeight); });
  if (glGetError() != GL_NO_ERROR) state.SkipWithError("GL error");
}

// Fixed iteration counts keep the whole run within a few minutes on the
// software rasteriser.
BENCHMARK(BM_CopyAndSwap)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(60);
BENCHMARK(BM_BareFrameWindowClear)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(60);
BENCHMARK(BM_BareFrameWindowScissorClear)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(60);
BENCHMARK(BM_BareFrameOneLine)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(60);
BENCHMARK(BM_BareFrame)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(60);
BENCHMARK_CAPTURE(BM_Frame, empty, Kind::Empty)->Arg(0)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(60);
BENCHMARK(BM_BareSquares)->Arg(100'000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(30);
BENCHMARK_CAPTURE(BM_BareViewerDraw, scatter, Kind::Scatter)
    ->Arg(100'000)->Iterations(30)
    ->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK_CAPTURE(BM_Frame, scatter, Kind::Scatter)
    ->Arg(100'000)->Iterations(30)
    ->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_BareSquares)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(8);
BENCHMARK_CAPTURE(BM_BareViewerDraw, scatter, Kind::Scatter)
    ->Arg(1'000'000)->Iterations(8)
    ->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK_CAPTURE(BM_Frame, scatter, Kind::Scatter)
    ->Arg(1'000'000)->Iterations(8)
    ->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_BareLine)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(8);
BENCHMARK_CAPTURE(BM_BareViewerDraw, line, Kind::Line)
    ->Arg(1'000'000)->Iterations(8)
    ->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK_CAPTURE(BM_Frame, line, Kind::Line)
    ->Arg(1'000'000)->Iterations(8)
    ->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_BareCandles)->Arg(100'000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);
BENCHMARK_CAPTURE(BM_BareViewerDraw, candle, Kind::Candle)
    ->Arg(100'000)->Iterations(20)
    ->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK_CAPTURE(BM_Frame, candle, Kind::Candle)
    ->Arg(100'000)->Iterations(20)
    ->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK_CAPTURE(BM_FramePath, empty_reference, Kind::Empty, graph::PlotPath::Reference, 1.0f)
    ->Arg(0)->Iterations(60)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK_CAPTURE(BM_FramePath, empty_fastest, Kind::Empty, graph::PlotPath::Fastest, 1.0f)
    ->Arg(0)->Iterations(60)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK_CAPTURE(BM_FramePath, scatter_reference, Kind::Scatter, graph::PlotPath::Reference, 1.0f)
    ->Arg(100'000)->Iterations(30)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK_CAPTURE(BM_FramePath, scatter_fastest, Kind::Scatter, graph::PlotPath::Fastest, 1.0f)
    ->Arg(100'000)->Iterations(30)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK_CAPTURE(BM_FramePath, scatter_reference, Kind::Scatter, graph::PlotPath::Reference, 1.0f)
    ->Arg(1'000'000)->Iterations(8)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK_CAPTURE(BM_FramePath, scatter_fastest, Kind::Scatter, graph::PlotPath::Fastest, 1.0f)
    ->Arg(1'000'000)->Iterations(8)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK_CAPTURE(BM_FramePath, candle_reference, Kind::Candle, graph::PlotPath::Reference, 1.0f)
    ->Arg(100'000)->Iterations(20)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK_CAPTURE(BM_FramePath, candle_fastest, Kind::Candle, graph::PlotPath::Fastest, 1.0f)
    ->Arg(100'000)->Iterations(20)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK_CAPTURE(BM_FramePath, candle_over_line_reference, Kind::CandleOverLine, graph::PlotPath::Reference, 1.0f)
    ->Arg(100'000)->Iterations(20)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK_CAPTURE(BM_FramePath, candle_over_line_fastest, Kind::CandleOverLine, graph::PlotPath::Fastest, 1.0f)
    ->Arg(100'000)->Iterations(20)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK_CAPTURE(BM_FramePath, line_reference, Kind::Line, graph::PlotPath::Reference, 1.0f)
    ->Arg(100'000)->Iterations(30)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK_CAPTURE(BM_FramePath, line_fastest, Kind::Line, graph::PlotPath::Fastest, 1.0f)
    ->Arg(100'000)->Iterations(30)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK_CAPTURE(BM_FramePath, line_x100_reference, Kind::Line, graph::PlotPath::Reference, 100.0f)
    ->Arg(10'000'000)->Iterations(8)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK_CAPTURE(BM_FramePath, line_x100_fastest, Kind::Line, graph::PlotPath::Fastest, 100.0f)
    ->Arg(10'000'000)->Iterations(25)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_FrameBands)
    ->Args({1'000'000, 1})->Args({1'000'000, 0})->Args({1'000'000, 4})->Args({1'000'000, 8})
    ->Iterations(30)->Unit(benchmark::kMillisecond)->UseManualTime();
// Resident size after 25 frames of 10,000,000 squares; run each alone
// (--benchmark_filter), so that no other chart's memory is counted.
BENCHMARK_CAPTURE(BM_FramePath, scatter_reference, Kind::Scatter, graph::PlotPath::Reference, 1.0f)
    ->Arg(10'000'000)->Iterations(22)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK_CAPTURE(BM_FramePath, scatter_fastest, Kind::Scatter, graph::PlotPath::Fastest, 1.0f)
    ->Arg(10'000'000)->Iterations(22)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_Pick)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

}  // namespace

// Freed memory is kept first, as the entry does, unless asked otherwise;
// the window comes next, so that the output names the renderer measured.
int main(int argc, char** argv) {
  ApplyFreedMemoryOption(argc, argv);
  NeedWindow();
  benchmark::AddCustomContext("GL_RENDERER", reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
  benchmark::AddCustomContext("GL_VERSION", reinterpret_cast<const char*>(glGetString(GL_VERSION)));
  return RunBenchmarks(argc, argv);
}
