// The window's keyboard and mouse as an InputSource for the controls, and
// the binding of the scroll wheel and the repaint requests to the frame
// loop. The only part of the controls that knows GLFW. Main thread only,
// like all of GLFW.
#pragma once

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include "graph/app/press_keys.h"
#include "graph/view/controls.h"
#include "graph/view/navigation.h"
#include "graph/view/view.h"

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
// awaited.
struct WindowEvents {
  ChartView* view = nullptr;      // the view the scroll wheel scales
  KeyPresses presses;             // once-per-press keys, taken by the frame loop
  bool repaintrequested = false;  // the window system asks for a repaint (expose, uncover)
  NavigationEvents navigation;    // modifiers, Backspace, Escape and wheel runs (navigation.h)
};

// From the next event poll on, makes the window's scroll wheel scale
// events->view (NoteWheelStep: ScrollView, or about the cursor with
// modifiers), counts the once-per-press keys into events->presses
// (CountKeyEvent), notes navigation keys into events->navigation
// (NoteNavigationKey) and notes refresh requests in
// events->repaintrequested. Takes the window's user pointer for events,
// which must live as long as the window delivers events.
void BindWindowEvents(GLFWwindow* window, WindowEvents* events);

}  // namespace graph
