// Ways to draw the scatter chart's smallest squares on a software GL
// driver, measured before one is chosen: 1,000,000 squares of the viewer's
// smallest size (1/256 device units on either side, 3 x 2 pixels in an
// 800 x 600 window), each writing a colour and a pick identifier into a
// 4096 x 4096 RGBA8 + R32UI target whose window part is cleared first,
// then the blit of the window's part, the swap and glFinish:
//
//   Instanced:  a triangle fan of 4 vertices per instance (the viewer's way)
//   Sprite:     one point sprite per square, as large as its larger side,
//               fragments outside the square discarded
//   Splat:      a compute shader writes each square's pixels into a scratch
//               identifier image with imageAtomicMax (identifiers grow in
//               drawing order, so the largest is the square drawn last);
//               a second compute pass over the window's pixels writes the
//               winner's colour and identifier into the target
//   Cpu:        the same splat on the CPU, one core, into memory, then
//               both attachments' window part uploaded
//
// Points are uniform over the window, one vec2 each; the colour is fixed.
#include <benchmark/benchmark.h>

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <utility>
#include <vector>

#include "bench_arguments.h"
#include "korvo/gl.h"

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr int kStaging = 4096;
constexpr float kHalfSide = 1.0f / 256;

// Null until NeedWindow succeeds. The benchmarks share this one window and its GL context, so the
// framebuffer of TheTarget is usable in all four.
GLFWwindow* window = nullptr;

// Must come before any GL call, since it makes the context current. Later calls return at once; a
// failure ends the process.
void NeedWindow() {
  if (window) return;
  if (!glfwInit()) {
    std::fprintf(stderr, "the splat benchmark needs an X display\n");
    std::exit(1);
  }
  glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
  window = glfwCreateWindow(kWidth, kHeight, "Tarnel splat benchmark", nullptr, nullptr);
  if (!window) std::exit(1);
  glfwMakeContextCurrent(window);
  // Swaps don't wait for the display's refresh, which would otherwise round the frame times up.
  glfwSwapInterval(0);
}

struct Target {
  GLuint fbo = 0;
  GLuint colour = 0, ids = 0;
};

// Built on the first call, which needs a current context, then reused, so the benchmarks draw into
// the same two textures.
const Target& TheTarget() {
  static Target target = [] {
    Target made;
    glGenFramebuffers(1, &made.fbo);
    glGenTextures(1, &made.colour);
    glGenTextures(1, &made.ids);
    glBindTexture(GL_TEXTURE_2D, made.colour);
    glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA8, kStaging, kStaging);
    glBindTexture(GL_TEXTURE_2D, made.ids);
    glTexStorage2D(GL_TEXTURE_2D, 1, GL_R32UI, kStaging, kStaging);
    glBindFramebuffer(GL_FRAMEBUFFER, made.fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, made.colour, 0);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT1, GL_TEXTURE_2D, made.ids, 0);
    const GLenum buffers[2] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1};
    // The draw buffer list is kept in the framebuffer object, so setting it once is enough: shader
    // output 0 goes to the colour, output 1 to the identifiers.
    glDrawBuffers(2, buffers);
    return made;
  }();
  return target;
}

// x and y alternate. The fixed seed gives each way of drawing the same points. The range keeps
// whole squares inside the window: 0.95 + 1/256 is about 0.954, below 1.
std::vector<float> Points(size_t n) {
  std::mt19937 random(7);
  std::uniform_real_distribution<float> uniform(-0.95f, 0.95f);
  std::vector<float> xy(2 * n);
  for (float& v : xy) v = uniform(random);
  return xy;
}

// A stage that doesn't compile prints its log and ends the process, so callers get a usable shader
// and check nothing.
GLuint Stage(GLenum kind, const char* text) {
  GLuint stage = glCreateShader(kind);
  glShaderSource(stage, 1, &text, nullptr);
  glCompileShader(stage);
  GLint ok = 0;
  glGetShaderiv(stage, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[2000];
    glGetShaderInfoLog(stage, sizeof log, nullptr, log);
    std::fprintf(stderr, "%s\n", log);
    std::exit(1);
  }
  return stage;
}

GLuint Program(std::initializer_list<std::pair<GLenum, const char*>> stages) {
  GLuint program = glCreateProgram();
  for (auto [kind, text] : stages) glAttachShader(program, Stage(kind, text));
  glLinkProgram(program);
  GLint linked = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &linked);
  if (!linked) std::exit(1);
  return program;
}

// An integer can't be interpolated, so id has to be flat. The output locations follow the order
// given to glDrawBuffers in TheTarget.
constexpr const char* kFragment = R"(#version 430
flat in uint id;
layout(location = 0) out vec4 color;
layout(location = 1) out uint uid;
void main() { color = vec4(1.0, 0.5, 0.0, 1.0); uid = id; }
)";

// gl_VertexID 0 to 3 goes round the square, so the fan makes triangles 0-1-2 and 0-2-3.
// Identifiers start at 1 because 0 is the cleared value, meaning no square.
constexpr const char* kInstancedVertex = R"(#version 430
layout(location = 1) in vec2 xy;
flat out uint id;
const vec2 corners[4] = vec2[4](vec2(-1.0, -1.0), vec2(1.0, -1.0), vec2(1.0, 1.0), vec2(-1.0, 1.0));
void main() {
  gl_Position = vec4(xy + corners[gl_VertexID] / 256.0, 0.0, 1.0);
  id = uint(gl_InstanceID) + 1u;
}
)";

// The sprite covers the square's pixel centres; the fragment stage keeps
// those within the square's window rectangle.
constexpr const char* kSpriteVertex = R"(#version 430
layout(location = 1) in vec2 xy;
uniform vec2 screenres;
flat out uint id;
flat out vec4 rect;
void main() {
  vec2 centre = (xy * 0.5 + 0.5) * screenres;
  vec2 half_side = screenres * (0.5 / 256.0);
  rect = vec4(centre - half_side, centre + half_side);
  gl_Position = vec4(xy, 0.0, 1.0);
  gl_PointSize = 2.0 * max(half_side.x, half_side.y) + 2.0;
  id = uint(gl_VertexID) + 1u;
}
)";

// gl_FragCoord lies on pixel centres. The low edges count as inside and the high edges as outside,
// the same rule as the ceil bounds in the splat. A discarded fragment writes neither attachment,
// so the square beneath stays visible around this one.
constexpr const char* kSpriteFragment = R"(#version 430
flat in uint id;
flat in vec4 rect;
layout(location = 0) out vec4 color;
layout(location = 1) out uint uid;
void main() {
  vec2 p = gl_FragCoord.xy;
  if (p.x < rect.x || p.x >= rect.z || p.y < rect.y || p.y >= rect.w) discard;
  color = vec4(1.0, 0.5, 0.0, 1.0);
  uid = id;
}
)";

// ceil(edge - 0.5) is the first pixel whose centre is at or past the edge. For a centre at x = 400
// and a half side of 1.5625, lo = ceil(397.9375) = 398 and hi = ceil(401.0625) = 402, so pixels
// 398 to 401 are written. Invocations run in no fixed order; the atomic maximum makes the result
// independent of it. The count test stops the spare invocations of the last group.
constexpr const char* kSplatCompute = R"(#version 430
layout(local_size_x = 64) in;
layout(std430, binding = 0) readonly buffer Points { vec2 xy[]; };
layout(r32ui, binding = 0) uniform uimage2D winner;
uniform vec2 screenres;
uniform uint count;
void main() {
  uint i = gl_GlobalInvocationID.x;
  if (i >= count) return;
  vec2 centre = (xy[i] * 0.5 + 0.5) * screenres;
  vec2 half_side = screenres * (0.5 / 256.0);
  ivec2 lo = ivec2(ceil(centre - half_side - 0.5));
  ivec2 hi = ivec2(ceil(centre + half_side - 0.5));
  lo = max(lo, ivec2(0));
  hi = min(hi, ivec2(screenres));
  for (int y = lo.y; y < hi.y; ++y)
    for (int x = lo.x; x < hi.x; ++x) imageAtomicMax(winner, ivec2(x, y), i + 1u);
}
)";

// Pixels without a winner are left alone and keep what ClearWindowPart wrote. The size test
// matters when the window isn't a multiple of 8 on a side.
constexpr const char* kResolveCompute = R"(#version 430
layout(local_size_x = 8, local_size_y = 8) in;
layout(r32ui, binding = 0) readonly uniform uimage2D winner;
layout(rgba8, binding = 1) writeonly uniform image2D colour;
layout(r32ui, binding = 2) writeonly uniform uimage2D ids;
uniform ivec2 size;
void main() {
  ivec2 p = ivec2(gl_GlobalInvocationID.xy);
  if (p.x >= size.x || p.y >= size.y) return;
  uint id = imageLoad(winner, p).x;
  if (id == 0u) return;
  imageStore(colour, p, vec4(1.0, 0.5, 0.0, 1.0));
  imageStore(ids, p, uvec4(id));
}
)";

// Clears the textures directly, without regard to the bound framebuffer or viewport. The
// identifiers need the integer format; 0 there means no square.
void ClearWindowPart(const Target& target) {
  static constexpr float black[4] = {0, 0, 0, 0};
  static constexpr GLuint none[4] = {0, 0, 0, 0};
  glClearTexSubImage(target.colour, 0, 0, 0, 0, kWidth, kHeight, 1, GL_RGBA, GL_FLOAT, black);
  glClearTexSubImage(target.ids, 0, 0, 0, 0, kWidth, kHeight, 1, GL_RED_INTEGER, GL_UNSIGNED_INT, none);
}

// The draw callback finds the target cleared, its framebuffer bound and the viewport set. It may
// draw through the framebuffer or write the target's textures directly, as Splat and Cpu do.
template <class DrawFn>
void Frame(const DrawFn& draw) {
  const Target& target = TheTarget();
  glBindFramebuffer(GL_FRAMEBUFFER, target.fbo);
  ClearWindowPart(target);
  glViewport(0, 0, kWidth, kHeight);
  draw(target);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, target.fbo);
  // The blit must read the colour attachment: integer identifiers can't be blitted to a normalized
  // colour buffer.
  glReadBuffer(GL_COLOR_ATTACHMENT0);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  glBlitFramebuffer(0, 0, kWidth, kHeight, 0, 0, kWidth, kHeight, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  glfwSwapBuffers(window);
  // GL calls may only queue work; waiting here brings the drawing itself into the time measured by
  // TimeFrames.
  glFinish();
}

template <class DrawFn>
void TimeFrames(benchmark::State& state, const DrawFn& draw) {
  // Two untimed frames take the costs of first use, such as shader compilation in the driver and
  // fresh memory, out of the samples.
  Frame(draw);
  Frame(draw);
  std::vector<double> times;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    Frame(draw);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(seconds);
    times.push_back(seconds);
  }
  std::sort(times.begin(), times.end());
  // With 8 iterations this is times[4], the upper of the two middle values.
  state.counters["median_ms"] = times[times.size() / 2] * 1000;
  // GL keeps an error until it is asked for, so one check after the loop also covers the set-up
  // and the earlier frames.
  if (glGetError() != GL_NO_ERROR) state.SkipWithError("GL error");
  state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}

// The buffer serves as vertex input and, in BM_Splat, as a storage buffer: its packed float pairs
// match the std430 vec2 array.
GLuint PointBuffer(const std::vector<float>& xy) {
  GLuint buffer = 0;
  glGenBuffers(1, &buffer);
  glBindBuffer(GL_ARRAY_BUFFER, buffer);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(xy.size() * sizeof(float)), xy.data(), GL_STATIC_DRAW);
  return buffer;
}

GLuint PointVao(GLuint buffer, bool instanced) {
  GLuint vao = 0;
  glGenVertexArrays(1, &vao);
  glBindVertexArray(vao);
  glBindBuffer(GL_ARRAY_BUFFER, buffer);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
  // Advances the centre once per instance instead of once per vertex, so the four corners share
  // one centre.
  if (instanced) glVertexAttribDivisor(1, 1);
  return vao;
}

void BM_Instanced(benchmark::State& state) {
  NeedWindow();
  const GLsizei n = GLsizei(state.range(0));
  const GLuint vao = PointVao(PointBuffer(Points(size_t(n))), true);
  const GLuint program = Program({{GL_VERTEX_SHADER, kInstancedVertex}, {GL_FRAGMENT_SHADER, kFragment}});
  TimeFrames(state, [&](const Target&) {
    glUseProgram(program);
    glBindVertexArray(vao);
    glDrawArraysInstanced(GL_TRIANGLE_FAN, 0, 4, n);
  });
}

void BM_Sprite(benchmark::State& state) {
  NeedWindow();
  const GLsizei n = GLsizei(state.range(0));
  const GLuint vao = PointVao(PointBuffer(Points(size_t(n))), false);
  const GLuint program = Program({{GL_VERTEX_SHADER, kSpriteVertex}, {GL_FRAGMENT_SHADER, kSpriteFragment}});
  glUseProgram(program);
  glUniform2f(glGetUniformLocation(program, "screenres"), float(kWidth), float(kHeight));
  // Without this the driver ignores gl_PointSize and uses the fixed point size. It is turned off
  // again after the run, so that it doesn't carry over to the next benchmark.
  glEnable(GL_PROGRAM_POINT_SIZE);
  TimeFrames(state, [&](const Target&) {
    glUseProgram(program);
    glBindVertexArray(vao);
    glDrawArrays(GL_POINTS, 0, n);
  });
  glDisable(GL_PROGRAM_POINT_SIZE);
}

void BM_Splat(benchmark::State& state) {
  NeedWindow();
  const GLuint n = GLuint(state.range(0));
  const GLuint points = PointBuffer(Points(size_t(n)));
  const GLuint splat = Program({{GL_COMPUTE_SHADER, kSplatCompute}});
  const GLuint resolve = Program({{GL_COMPUTE_SHADER, kResolveCompute}});
  GLuint winner = 0;
  glGenTextures(1, &winner);
  glBindTexture(GL_TEXTURE_2D, winner);
  glTexStorage2D(GL_TEXTURE_2D, 1, GL_R32UI, kWidth, kHeight);
  // glUniform calls act on the program in use, hence the switch before each group. The values stay
  // with their program, so the frames needn't set them again.
  glUseProgram(splat);
  glUniform2f(glGetUniformLocation(splat, "screenres"), float(kWidth), float(kHeight));
  glUniform1ui(glGetUniformLocation(splat, "count"), n);
  glUseProgram(resolve);
  glUniform2i(glGetUniformLocation(resolve, "size"), kWidth, kHeight);
  TimeFrames(state, [&](const Target& target) {
    static constexpr GLuint none[4] = {0, 0, 0, 0};
    // The maximum only grows, so identifiers left from the previous frame would win over this
    // frame's lower ones.
    glClearTexImage(winner, 0, GL_RED_INTEGER, GL_UNSIGNED_INT, none);
    glUseProgram(splat);
    glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 0, points);
    glBindImageTexture(0, winner, 0, GL_FALSE, 0, GL_READ_WRITE, GL_R32UI);
    // Rounds up to whole groups of 64: 1,000,000 points give 15,625 groups, while 100 would give 2
    // with 28 idle invocations. GL guarantees only 65,535 groups per dimension, so much larger
    // counts may need several dispatches.
    glDispatchCompute((n + 63) / 64, 1, 1);
    // Makes the first pass's image writes visible to the second pass's imageLoad.
    glMemoryBarrier(GL_SHADER_IMAGE_ACCESS_BARRIER_BIT);
    glUseProgram(resolve);
    glBindImageTexture(0, winner, 0, GL_FALSE, 0, GL_READ_ONLY, GL_R32UI);
    glBindImageTexture(1, target.colour, 0, GL_FALSE, 0, GL_WRITE_ONLY, GL_RGBA8);
    glBindImageTexture(2, target.ids, 0, GL_FALSE, 0, GL_WRITE_ONLY, GL_R32UI);
    glDispatchCompute((kWidth + 7) / 8, (kHeight + 7) / 8, 1);
    // The framebuffer bit covers the blit that follows in Frame, the texture update bit the clears
    // that begin the next frame.
    glMemoryBarrier(GL_FRAMEBUFFER_BARRIER_BIT | GL_TEXTURE_UPDATE_BARRIER_BIT);
  });
}

void BM_Cpu(benchmark::State& state) {
  NeedWindow();
  const size_t n = size_t(state.range(0));
  const std::vector<float> xy = Points(n);
  std::vector<uint32_t> winner(size_t(kWidth) * kHeight);
  std::vector<uint32_t> colour(winner.size());
  TimeFrames(state, [&](const Target& target) {
    std::fill(winner.begin(), winner.end(), 0u);
    // Half sides in pixels: 800 x 0.5 / 256 = 1.5625 and 600 x 0.5 / 256 = 1.171875.
    const float hx = kWidth * 0.5f / 256, hy = kHeight * 0.5f / 256;
    for (size_t i = 0; i < n; ++i) {
      const float cx = (xy[2 * i] * 0.5f + 0.5f) * kWidth, cy = (xy[2 * i + 1] * 0.5f + 0.5f) * kHeight;
      // Same bounds as the compute shader, x1 and y1 exclusive. The count varies with position: a
      // centre at 400 covers pixels 398 to 401, one at 400.5 only 399 to 401.
      const int x0 = std::max(0, int(std::ceil(cx - hx - 0.5f))), x1 = std::min(kWidth, int(std::ceil(cx + hx - 0.5f)));
      const int y0 = std::max(0, int(std::ceil(cy - hy - 0.5f))), y1 = std::min(kHeight, int(std::ceil(cy + hy - 0.5f)));
      // Later points overwrite: drawing order is index order.
      for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) winner[size_t(y) * kWidth + size_t(x)] = uint32_t(i + 1);
    }
    // On a little-endian machine the bytes in memory are ff 80 00 ff, read as RGBA: the shaders'
    // colour (1, 0.5, 0, 1).
    for (size_t p = 0; p < winner.size(); ++p) colour[p] = winner[p] ? 0xff0080ffu : 0u;
    // Row 0 is the bottom row both in the array and in the texture, so nothing is flipped. Empty
    // pixels are uploaded too.
    glTextureSubImage2D(target.colour, 0, 0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, colour.data());
    glTextureSubImage2D(target.ids, 0, 0, 0, kWidth, kHeight, GL_RED_INTEGER, GL_UNSIGNED_INT, winner.data());
  });
}

// UseManualTime makes the report use the times TimeFrames sets, which leaves the warm-up frames
// out.
BENCHMARK(BM_Instanced)->Arg(1'000'000)->Iterations(8)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_Sprite)->Arg(1'000'000)->Iterations(8)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_Splat)->Arg(1'000'000)->Iterations(8)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_Cpu)->Arg(1'000'000)->Iterations(8)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace

// The window comes first because glGetString needs a current context. The renderer and version go
// into the report because the results depend on the driver.
int main(int argc, char** argv) {
  NeedWindow();
  benchmark::AddCustomContext("GL_RENDERER", reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
  benchmark::AddCustomContext("GL_VERSION", reinterpret_cast<const char*>(glGetString(GL_VERSION)));
  return RunBenchmarks(argc, argv);
}
