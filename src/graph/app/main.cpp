// Tarnel's entry: checks the command line, opens the window with its GL
// context and the render pipeline while the chart's data loads beside
// them, and runs the frame loop, which draws only when the picture can
// change, until the window is closed or Q is pressed.
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "graph/app/glfw_errors.h"
#include "graph/app/glfw_input.h"
#include "graph/app/help.h"
#include "graph/app/input_break.h"
#include "graph/app/live.h"
#include "graph/app/load_beside.h"
#include "graph/app/log_keys.h"
#include "graph/app/open_data.h"
#include "graph/app/press_keys.h"
#include "graph/app/quit_key.h"
#include "graph/data/memory_budget.h"
#include "graph/draw/chart.h"
#include "graph/draw/chart_fit.h"
#include "graph/draw/frame.h"
#include "graph/draw/pick.h"
#include "graph/draw/readout.h"
#include "graph/draw/snapshot.h"
#include "graph/view/controls.h"
#include "graph/view/navigation.h"
#include "graph/view/redraw.h"
#include "graph/view/view.h"
#include "korvo/err.h"
#include "korvo/escape.h"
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

// A run that cannot start: its failure line, then status 1 whether or not
// the line could be written. Ends at once, as EndWhileLoading does.
[[noreturn]] void FailStartUp(const std::string& line) {
  flockfile(stdout);
  Println(line);
  std::_Exit(1);
}

}  // namespace

int main(int argc, char** argv) {
  // ---- Initialization -----------------------------------------------------
  // A launcher may start us with standard output closed; the X connection
  // would then take descriptor 1 and every message would land in it.
  korvo::OpenMissingStandardStreams();
  // Saved pictures get the mode the umask gives a new file; the umask is
  // read while no other thread may create a file.
  const mode_t picturemode = graph::NewFileMode();
  // The software GL driver frees and reallocates large buffers in every
  // frame; memory kept in the process spares each frame the page faults of
  // memory fetched anew from the system.
  graph::KeepFreedMemory();
  if (std::optional<int> status = graph::AnswerInformationOption(argc, argv, TARNEL_VERSION)) return *status;
  // A chart configuration, or data files opened as they are (open_data.h).
  const graph::StartArguments start = graph::ClassifyArguments(argc, argv);
  if (start.kind == graph::StartArguments::Kind::Usage) {
    Println("Usage: ", argc > 0 ? argv[0] : "", "graphconfig.json");
    return 1;
  }
  if (start.kind == graph::StartArguments::Kind::PrintConfig) return korvo::ExitStatus(graph::PrintDataConfig(start.files));
  const bool datafiles = start.kind == graph::StartArguments::Kind::DataFiles;
  if (std::optional<std::string> shortfall = graph::StartShortfall(graph::MemorySources::System())) {
    Println("Cannot start:", *shortfall);
    return 1;
  }
  // The chart's configuration and data are read beside everything else
  // from here on: the CSV files load while the window, its context and the
  // pipeline are made. Their messages wait until the window and its context
  // stand (standard output stays locked until then): a run that cannot
  // start prints its failure line alone, and a configuration that cannot
  // be read is reported only once the window stands.
  flockfile(stdout);
  auto wakeup = std::make_shared<graph::Wakeup>();
  graph::ChartLoading loading = datafiles ? graph::LoadDataBeside(start.files, [wakeup] { wakeup->Ring(); })
                                          : graph::LoadChartBeside(argv[1], [wakeup] { wakeup->Ring(); });
  // The failure lines say what GLFW found wrong.
  graph::CatchGlfwErrors();
  if (!glfwInit()) FailStartUp(graph::WithGlfwCause("Cannot start GLFW", "no display?"));
  wakeup->Connect([] { glfwPostEmptyEvent(); });
  GLFWwindow* win = glfwCreateWindow(800, 600, "Tarnel", nullptr, nullptr);
  if (!win) FailStartUp(graph::WithGlfwCause("Cannot create the window and its OpenGL context"));
  glfwSetInputMode(win, GLFW_STICKY_KEYS, GLFW_TRUE);
  glfwMakeContextCurrent(win);
  if (epoxy_gl_version() == 0) FailStartUp("Cannot load the OpenGL entry points");
  korvo::DumpErr();
  korvo::Result<graph::Config> config = loading.config.get();
  if (!config) FailStartUp(config.error().text);
  funlockfile(stdout);

  korvo::Result<graph::Scene> made = graph::NewScene();
  if (!made) EndWhileLoading(made.error().text, 1);
  graph::Scene scene = std::move(*made);
  glfwSwapInterval(1);

  // ---- Loading -------------------------------------------------------------
  while (loading.series.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
    glfwWaitEvents();
    if (glfwWindowShouldClose(win) || glfwGetKey(win, GLFW_KEY_Q) == GLFW_PRESS) EndWhileLoading("Exit OK", 0);
  }
  std::optional<graph::Chart> built = graph::BuildLoadedChart(*config, loading.series);
  if (!built) EndWhileLoading("Cannot load " + korvo::EscapeName(argv[1]) + ": out of memory", 1);
  scene.chart = std::move(*built);

  // The View record of the configuration, if any, says how the run starts.
  graph::ChartView view = graph::InitialView(scene.chart);
  graph::LogToggles logtoggles;
  view = graph::StartLogAxes(scene, view, logtoggles);
  scene.readout.on = scene.chart.ViewSetup.Readout;
  scene.legend.on = scene.chart.ViewSetup.Legend;
  graph::WindowEvents events{.view = &view, .presses = {}, .repaintrequested = false, .navigation = {}};
  graph::BindWindowEvents(win, &events);
  graph::GlfwInput glfwinput(win);
  graph::HeldRecorder input(glfwinput);
  graph::MouseState mouse;
  graph::Navigation navigation(view);
  graph::DrawnFrame drawn;
  graph::LiveChart live(datafiles ? "" : argv[1], *config, scene.chart, view, [] { glfwPostEmptyEvent(); });
  // Q ends a long pass over the points drawn on the CPU; that frame is not
  // shown.
  graph::QuitKey quitkey(win);
  // Keys and buttons end such a pass too; that frame is drawn again after
  // them (input_break.h).
  graph::InputBreak inputbreak(win);
  scene.cpuMarks.stop = [&quitkey, &inputbreak] { return quitkey.Check() || inputbreak.Check(); };

  // ---- Frame loop ----------------------------------------------------------
  while (!glfwWindowShouldClose(win)) {
    int dimx = 0, dimy = 0;
    glfwGetFramebufferSize(win, &dimx, &dimy);

    // Update: keys and buttons move the view; a click picks from the ids of
    // the frame last drawn, which is still the one on screen.
    graph::RedrawReasons reasons;
    input.Reset();
    if (std::optional<graph::PickRequest> pick =
            navigation.Controls(input, dimx, dimy, view, mouse, events.navigation, std::chrono::steady_clock::now())) {
      // A click on a legend row shows or hides that plot instead of picking.
      if (!graph::ClickLegend(scene.legend, scene.chart, pick->x, pick->y, dimx, dimy))
        graph::MarkPick(scene.readout, scene.chart, graph::Pick(scene.chart, scene.pipeline, pick->x, pick->y, dimy));
      reasons.picked = true;
    }
    // Once-per-press keys: fit and readout change what is drawn; the
    // picture is saved from the frame drawn below, before it is shown.
    const graph::KeyPresses presses = std::exchange(events.presses, {});
    reasons.presskeys = graph::ApplyPressKeys(presses, scene.chart, view, scene.readout) || presses.save > 0;
    // Values under the cursor, from the ids of the frame on screen.
    reasons.hover =
        graph::UpdateHover(scene.hover, scene.chart, scene.pipeline, scene.readout, input, mouse, dimx, dimy);
    if (graph::ApplyLegendKey(presses, scene.legend)) reasons.presskeys = true;
    reasons.presskeys = graph::ApplyLogKeys(presses, scene, view, logtoggles) || reasons.presskeys;
    reasons.held = input.AnyPressed();
    // F was a jump to go back from; the box zoom's outline follows the drag.
    navigation.Settle(view, reasons.held);
    reasons.outlinechanged = graph::ShowBoxOutline(scene.boxoutline, navigation.Outline());
    reasons.repaintrequested = std::exchange(events.repaintrequested, false);
    graph::CompareWithDrawn(drawn, view, dimx, dimy, reasons);
    // R and followed files: after the pick, so that it mapped the ids on
    // screen; a changed chart is drawn below before the next pick. Followed
    // data is taken at its pace, or at once when a frame is drawn anyway;
    // a view it fits anew is compared again.
    const auto now = std::chrono::steady_clock::now();
    reasons.datachanged = live.Update(presses, scene, view, graph::NeedsRedraw(reasons), now);
    graph::CompareWithDrawn(drawn, view, dimx, dimy, reasons);

    // Draw, only when the picture can differ from the one on screen
    if (graph::NeedsRedraw(reasons)) {
      inputbreak.Arm(scene, presses.save > 0, dimx, dimy);
      graph::DrawFrame(scene, view, dimx, dimy);
      if (quitkey.pressed()) break;
      if (inputbreak.Abandoned(scene)) {
        drawn.any = false;
      } else {
        for (int i = 0; i < presses.save; ++i) graph::SaveSnapshot(dimx, dimy, picturemode);
        glfwSwapBuffers(win);
        drawn = {.any = true, .view = view, .dimx = dimx, .dimy = dimy};
      }
    }

    // Events: polled while something is held, so that it acts once per
    // frame, or while the values under the cursor are to be searched on the
    // frame just drawn; otherwise the loop sleeps until the next event
    // arrives, or until followed data that waits is due.
    if (reasons.held || graph::HoverSearchDue(scene.hover)) {
      glfwPollEvents();
    } else if (auto limit = live.WaitLimit(std::chrono::steady_clock::now())) {
      // GLFW takes a positive timeout only.
      glfwWaitEventsTimeout(std::max(std::chrono::duration<double>(*limit).count(), 1e-3));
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
