// The window's keyboard, mouse and scroll wheel through GLFW.
#include "graph/glfw_input.h"

namespace graph {

// The controls name GLFW's codes without including GLFW; they must agree.
static_assert(kKeyW == GLFW_KEY_W && kKeyS == GLFW_KEY_S && kKeyA == GLFW_KEY_A && kKeyD == GLFW_KEY_D);
static_assert(kKeyUp == GLFW_KEY_UP && kKeyDown == GLFW_KEY_DOWN && kKeyLeft == GLFW_KEY_LEFT &&
              kKeyRight == GLFW_KEY_RIGHT);
static_assert(kKeyKeypad1 == GLFW_KEY_KP_1 && kKeyLeftControl == GLFW_KEY_LEFT_CONTROL);
static_assert(kMouseButtonLeft == GLFW_MOUSE_BUTTON_LEFT && kMouseButtonRight == GLFW_MOUSE_BUTTON_RIGHT);

namespace {

// GLFW calls this from inside glfwPollEvents; it only scales the bound view.
void OnScroll(GLFWwindow* window, double xoff, double yoff) {
  auto* view = static_cast<ChartView*>(glfwGetWindowUserPointer(window));
  if (view) ScrollView(*view, xoff, yoff);
}

}  // namespace

bool GlfwInput::KeyPressed(int key) { return glfwGetKey(window_, key) == GLFW_PRESS; }

bool GlfwInput::ButtonPressed(int button) { return glfwGetMouseButton(window_, button) == GLFW_PRESS; }

CursorPosition GlfwInput::Cursor() {
  CursorPosition position{0, 0};
  glfwGetCursorPos(window_, &position.x, &position.y);
  return position;
}

void BindScrollToView(GLFWwindow* window, ChartView* view) {
  glfwSetWindowUserPointer(window, view);
  glfwSetScrollCallback(window, OnScroll);
}

}  // namespace graph
