// Q while a frame is drawn. GLFW reads input between frames, and a frame of
// tens of millions of points drawn on the CPU takes seconds; the pass over
// the points asks QuitKey from time to time whether Q was pressed on the
// window, which looks into the X event queue without handing anything else
// on. Main thread only, like all of GLFW.
#pragma once

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

namespace graph {

class QuitKey {
 public:
  // Holds the window, which must outlive it.
  explicit QuitKey(GLFWwindow* window) : window_(window) {}

  // True when a press of Q on the window waits among the events that have
  // arrived (that event is taken out of the queue), or was found before.
  // Other events stay where they are, in their order. False when the
  // window is not on an X display.
  bool Check();

  // True once Check found a press of Q.
  bool pressed() const { return pressed_; }

 private:
  GLFWwindow* window_;
  bool pressed_ = false;
};

}  // namespace graph
