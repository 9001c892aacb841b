// What the start-up, memory and idle benchmarks share: the skip for a
// chart whose data has not been made, the real viewer started on a chart
// through the end-to-end harness, and, in the process itself, the viewer's
// window with its GL context and its scene.
#pragma once

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <benchmark/benchmark.h>

#include <filesystem>
#include <optional>
#include <string>

#include "e2e_fixture.h"
#include "graph/draw/frame.h"
#include "korvo/gl.h"
#include "x_session.h"

// True when the chart's data file `needed` exists or none is named;
// otherwise skips the benchmark, naming the script that makes it.
inline bool ChartDataMade(benchmark::State& state, const std::string& needed) {
  if (needed.empty() || std::filesystem::exists(needed)) return true;
  state.SkipWithError(("missing " + needed + "; run examples/large/make-chart.sh first").c_str());
  return false;
}

// Connects `session` to the display; skips the benchmark when it cannot.
inline bool ConnectOrSkip(benchmark::State& state, e2e::XSession& session) {
  korvo::Status connected = e2e::ConnectWhenServerAccepts(session);
  if (!connected) state.SkipWithError(connected.error().text.c_str());
  return bool(connected);
}

// Starts `viewer` on `chart` in the source folder, where the examples'
// relative CSV paths resolve, and waits for its window. Needs a connected
// session.
inline korvo::Status LaunchViewer(e2e::XSession& session, const std::string& viewer, const std::string& chart,
                                  e2e::Timeout timeout) {
  korvo::Status ran = session.Launch({.program = viewer, .args = {chart}, .workdir = TARNEL_SOURCE_DIR});
  if (ran) ran = session.WaitForWindow("Tarnel", timeout);
  return ran;
}

// The viewer's 800 x 600 window, made in this process as the entry makes
// it but hidden: GLFW started, the context current, the GL entry points
// loaded. Destroyed with the object. Without a display or a window it
// skips the benchmark and tests false.
class HiddenViewerWindow {
 public:
  HiddenViewerWindow(benchmark::State& state, const char* title) {
    if (!glfwInit()) {
      state.SkipWithError("no X display (run under xvfb-run)");
      return;
    }
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    window_ = glfwCreateWindow(800, 600, title, nullptr, nullptr);
    if (!window_) {
      state.SkipWithError("cannot create the window");
      return;
    }
    glfwMakeContextCurrent(window_);
    (void)epoxy_gl_version();
  }
  ~HiddenViewerWindow() {
    if (!window_) return;
    glfwMakeContextCurrent(nullptr);
    glfwDestroyWindow(window_);
  }
  HiddenViewerWindow(const HiddenViewerWindow&) = delete;
  HiddenViewerWindow& operator=(const HiddenViewerWindow&) = delete;

  explicit operator bool() const { return window_ != nullptr; }
  GLFWwindow* get() const { return window_; }

 private:
  GLFWwindow* window_ = nullptr;
};

// The viewer's scene (NewScene: pipeline "graph" with staging's
// attachments), made and finished by the driver; none after skipping the
// benchmark with the reason. Needs a current GL context.
inline std::optional<graph::Scene> NewSceneOrSkip(benchmark::State& state) {
  korvo::Result<graph::Scene> made = graph::NewScene();
  if (!made) {
    state.SkipWithError(made.error().text.c_str());
    return std::nullopt;
  }
  glFinish();
  return std::move(*made);
}
