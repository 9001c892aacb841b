// The window's keyboard and mouse as an InputSource for the controls, and
// the binding of the scroll wheel and the repaint requests to the frame
// loop. The only part of the controls that knows GLFW. Main thread only,
// like all of GLFW.
#pragma once

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include "graph/controls.h"
#include "graph/view.h"

namespace graph {

// Reads keys (glfwGetKey), buttons (glfwGetMouseButton) and the cursor
// (glfwGetCursorPos) of one window. Holds the window, which must outlive it.
class GlfwInput final : public InputSource {
 public:
  explicit GlfwInput(GLFWwindow* window) : window_(window) {}

  // True when glfwGetKey answers GLFW_PRESS; uses up a sticky press.
  bool KeyPressed(int key) override;
  // True when glfwGetMouseButton answers GLFW_PRESS.
  bool ButtonPressed(int button) override;
  // The cursor position from glfwGetCursorPos.
  CursorPosition Cursor() override;

 private:
  GLFWwindow* window_;
};

// What the window's callbacks write into while events are polled or
// awaited: the view the scroll wheel scales, and the window system's
// requests to repaint (expose, uncover), which the frame loop takes.
struct WindowEvents {
  ChartView* view = nullptr;
  bool repaintrequested = false;
};

// Makes the window's scroll wheel scale events->view (ScrollView) and its
// refresh requests set events->repaintrequested, from the next event poll
// on. Takes the window's user pointer for events, which must live as long
// as the window delivers events.
void BindWindowEvents(GLFWwindow* window, WindowEvents* events);

}  // namespace graph
