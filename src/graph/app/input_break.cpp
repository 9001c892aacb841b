// The X event queue searched, without taking anything out of it, for a key
// or button event on the viewer's window.
#include "graph/app/input_break.h"

#include <X11/Xlib.h>

// GLFW's X11 access, declared as glfw3native.h declares it: that header
// also includes the XRandR headers, which nothing here needs.
extern "C" {
GLFWAPI Display* glfwGetX11Display(void);
GLFWAPI Window glfwGetX11Window(GLFWwindow* window);
}

namespace graph {

namespace {

struct Search {
  Window window;
  bool found = false;
};

// Notes a key or button event of the window and answers False, so that
// XCheckIfEvent takes nothing out of the queue.
Bool NoteInput(Display*, XEvent* event, XPointer searched) {
  auto* search = reinterpret_cast<Search*>(searched);
  const bool input = event->type == KeyPress || event->type == KeyRelease || event->type == ButtonPress ||
                     event->type == ButtonRelease;
  if (input && event->xany.window == search->window) search->found = true;
  return False;
}

}  // namespace

void InputBreak::Arm(const Scene& scene, bool saving, int dimx, int dimy) {
  bool longpass = false;
  for (const Plot& plot : scene.chart.Plots) longpass = longpass || plot.NumData >= CpuMarks::kStopCheckPoints;
  // After an abandoned frame the next one is drawn whole.
  armed_ = longpass && !saving && !abandoned_;
  abandoned_ = false;
  if (armed_) KeepStaging(kept_, scene.pipeline, dimx, dimy);
}

bool InputBreak::Abandoned(const Scene& scene) {
  if (abandoned_) RestoreStaging(kept_, scene.pipeline);
  return abandoned_;
}

bool InputBreak::Check() {
  if (!armed_) return false;
  if (abandoned_) return true;
  Display* display = glfwGetX11Display();
  if (display == nullptr) return false;
  Search search{glfwGetX11Window(window_)};
  if (search.window == 0) return false;
  XEvent event;
  XCheckIfEvent(display, &event, NoteInput, reinterpret_cast<XPointer>(&search));
  abandoned_ = search.found;
  return abandoned_;
}

}  // namespace graph
