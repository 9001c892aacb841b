// Tarnel's entry: checks the command line, opens the window with its GL
// context, prepares the render pipeline while the chart's data loads beside
// it, and runs the frame loop, which draws only when the picture can
// change, until the window is closed or Q is pressed.
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <optional>
#include <string>
#include <utility>

#include "graph/chart.h"
#include "graph/controls.h"
#include "graph/fit.h"
#include "graph/frame.h"
#include "graph/glfw_input.h"
#include "graph/help.h"
#include "graph/live.h"
#include "graph/load_beside.h"
#include "graph/pick.h"
#include "graph/press_keys.h"
#include "graph/readout.h"
#include "graph/redraw.h"
#include "graph/snapshot.h"
#include "graph/view.h"
#include "korvo/err.h"
#include "korvo/gl.h"
#include "korvo/pipeline.h"
#include "korvo/print.h"
#include "korvo/vbo.h"

using korvo::Println;

namespace {

// Ends the run at once, while the worker may still be reading: standard
// output stays locked to the end, so `last` is the last line printed, and
// nothing waits for the worker.
[[noreturn]] void EndWhileLoading(const std::string& last, int status) {
  flockfile(stdout);
  Println(last);
  std::_Exit(korvo::ExitStatus(status));
}

}  // namespace

int main(int argc, char** argv) {
  // ---- Initialization -----------------------------------------------------
  // A launcher may start us with standard output closed; the X connection
  // would then take descriptor 1 and every message would land in it.
  korvo::OpenMissingStandardStreams();
  // The software GL driver frees and reallocates large buffers in every
  // frame; memory kept in the process spares each frame the page faults of
  // memory fetched anew from the system.
  graph::KeepFreedMemory();
  if (std::optional<int> status = graph::AnswerInformationOption(argc, argv, TARNEL_VERSION)) return *status;
  if (argc != 2) {
    Println("Usage: ", argc > 0 ? argv[0] : "", "graphconfig.json");
    return 1;
  }
  if (!glfwInit()) {
    Println("Cannot start GLFW: no display?");
    return 1;
  }
  GLFWwindow* win = glfwCreateWindow(800, 600, "Tarnel", nullptr, nullptr);
  if (!win) {
    Println("Cannot create the window and its OpenGL context");
    return 1;
  }
  glfwSetInputMode(win, GLFW_STICKY_KEYS, GLFW_TRUE);
  glfwMakeContextCurrent(win);
  if (epoxy_gl_version() == 0) {
    Println("Cannot load the OpenGL entry points");
    return 1;
  }
  korvo::DumpErr();

  // The chart's data is read beside the window: the CSV files load while
  // the pipeline is made, and the window answers Q and close throughout.
  auto config = graph::ConfigFromFile(argv[1]);
  if (!config) {
    Println(config.error().text);
    return 1;
  }
  std::future<graph::SeriesMap> series =
      graph::LoadSeriesBeside(*config, [] { glfwPostEmptyEvent(); });

  graph::Scene scene;
  scene.axesvao = korvo::NewVao();
  glEnable(GL_TEXTURE_2D);
  auto pipeline = korvo::LoadNamedPipeline("graph");
  if (!pipeline) EndWhileLoading(pipeline.error().text, 1);
  scene.pipeline = std::move(*pipeline);
  glfwSwapInterval(1);

  // ---- Loading -------------------------------------------------------------
  while (series.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
    glfwWaitEvents();
    if (glfwWindowShouldClose(win) || glfwGetKey(win, GLFW_KEY_Q) == GLFW_PRESS) EndWhileLoading("Exit OK", 0);
  }
  scene.chart = graph::BuildChart(*config, series.get());

  // The View record of the configuration, if any, says how the run starts.
  graph::ChartView view = graph::InitialView(scene.chart);
  scene.readout.on = scene.chart.ViewSetup.Readout;
  graph::WindowEvents events{.view = &view, .presses = {}, .repaintrequested = false};
  graph::BindWindowEvents(win, &events);
  graph::GlfwInput glfwinput(win);
  graph::HeldRecorder input(glfwinput);
  graph::MouseState mouse;
  graph::DrawnFrame drawn;
  graph::LiveChart live(argv[1], *config, scene.chart, view, [] { glfwPostEmptyEvent(); });

  // ---- Frame loop ----------------------------------------------------------
  while (!glfwWindowShouldClose(win)) {
    int dimx = 0, dimy = 0;
    glfwGetFramebufferSize(win, &dimx, &dimy);

    // Update: keys and buttons move the view; a click picks from the ids of
    // the frame last drawn, which is still the one on screen.
    graph::RedrawReasons reasons;
    input.Reset();
    if (std::optional<graph::PickRequest> pick = graph::ApplyControls(input, dimx, dimy, view, mouse)) {
      graph::MarkPick(scene.readout, scene.chart, graph::Pick(scene.chart, scene.pipeline, pick->x, pick->y, dimy));
      reasons.picked = true;
    }
    // Once-per-press keys: fit and readout change what is drawn; the
    // picture is saved from the frame drawn below, before it is shown.
    const graph::KeyPresses presses = std::exchange(events.presses, {});
    reasons.presskeys = graph::ApplyPressKeys(presses, scene.chart, view, scene.readout) || presses.save > 0;
    // R and followed files: after the pick, so that it mapped the ids on
    // screen; a changed chart is drawn below before the next pick.
    reasons.datachanged = live.Update(presses, scene, view);
    reasons.held = input.AnyPressed();
    reasons.repaintrequested = std::exchange(events.repaintrequested, false);
    graph::CompareWithDrawn(drawn, view, dimx, dimy, reasons);

    // Draw, only when the picture can differ from the one on screen
    if (graph::NeedsRedraw(reasons)) {
      graph::DrawFrame(scene, view, dimx, dimy);
      for (int i = 0; i < presses.save; ++i) graph::SaveSnapshot(dimx, dimy);
      glfwSwapBuffers(win);
      drawn = {.any = true, .view = view, .dimx = dimx, .dimy = dimy};
    }

    // Events: polled while something is held, so that it acts once per
    // frame; otherwise the loop sleeps until the next event arrives.
    if (reasons.held) {
      glfwPollEvents();
    } else {
      glfwWaitEvents();
    }
    korvo::DumpErr();
    if (glfwGetKey(win, GLFW_KEY_Q) == GLFW_PRESS) break;
    graph::EndIteration(mouse);
  }

  // ---- End -----------------------------------------------------------------
  if (live.Stop()) EndWhileLoading("Exit OK", 0);
  Println("Exit OK");
  return korvo::ExitStatus(0);
}
