// The X event queue searched for a press of Q on the viewer's window.
#include "graph/app/quit_key.h"

#include <X11/Xlib.h>

// GLFW's X11 access, declared as glfw3native.h declares it: that header
// also includes the XRandR headers, which nothing here needs.
extern "C" {
GLFWAPI Display* glfwGetX11Display(void);
GLFWAPI Window glfwGetX11Window(GLFWwindow* window);
}

namespace graph {

namespace {

struct Wanted {
  Window window;
  int keycode;
};

Bool IsPressOf(Display*, XEvent* event, XPointer wanted) {
  const auto* key = reinterpret_cast<const Wanted*>(wanted);
  return event->type == KeyPress && event->xkey.window == key->window && int(event->xkey.keycode) == key->keycode;
}

}  // namespace

bool QuitKey::Check() {
  if (pressed_) return true;
  Display* display = glfwGetX11Display();
  if (display == nullptr) return false;
  // The key where GLFW finds Q (by its place on the keyboard), as
  // glfwGetKey(GLFW_KEY_Q) reads it between frames.
  Wanted wanted{glfwGetX11Window(window_), glfwGetKeyScancode(GLFW_KEY_Q)};
  if (wanted.window == 0 || wanted.keycode <= 0) return false;
  XEvent event;
  pressed_ = XCheckIfEvent(display, &event, IsPressOf, reinterpret_cast<XPointer>(&wanted)) == True;
  return pressed_;
}

}  // namespace graph
