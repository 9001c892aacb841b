// The window's keyboard, mouse, scroll wheel and repaint requests through
// GLFW.
#include "graph/app/glfw_input.h"

#include "graph/app/log_keys.h"

namespace graph {

// The controls name GLFW's codes without including GLFW; they must agree.
static_assert(kKeyW == GLFW_KEY_W && kKeyS == GLFW_KEY_S && kKeyA == GLFW_KEY_A && kKeyD == GLFW_KEY_D);
// The controls' key codes pass unconverted into glfwGetKey and come back unconverted from the key
// callback, so a constant that differed would make a control answer to another key without any
// error; these checks stop the build instead.
static_assert(kKeyUp == GLFW_KEY_UP && kKeyDown == GLFW_KEY_DOWN && kKeyLeft == GLFW_KEY_LEFT &&
              kKeyRight == GLFW_KEY_RIGHT);
static_assert(kKeyKeypad1 == GLFW_KEY_KP_1 && kKeyLeftControl == GLFW_KEY_LEFT_CONTROL);
static_assert(kMouseButtonLeft == GLFW_MOUSE_BUTTON_LEFT && kMouseButtonRight == GLFW_MOUSE_BUTTON_RIGHT);
static_assert(kKeyEscape == GLFW_KEY_ESCAPE && kKeyBackspace == GLFW_KEY_BACKSPACE &&
              kKeyLeftShift == GLFW_KEY_LEFT_SHIFT && kKeyRightShift == GLFW_KEY_RIGHT_SHIFT &&
              kKeyRightControl == GLFW_KEY_RIGHT_CONTROL && kKeyLeftAlt == GLFW_KEY_LEFT_ALT &&
              kKeyRightAlt == GLFW_KEY_RIGHT_ALT && kKeyActionPress == GLFW_PRESS &&
              kKeyActionRelease == GLFW_RELEASE);
static_assert(kKeyX == GLFW_KEY_X && kKeyY == GLFW_KEY_Y && kModShift == GLFW_MOD_SHIFT);
static_assert(kKeyF == GLFW_KEY_F && kKeyV == GLFW_KEY_V && kKeyP == GLFW_KEY_P && kKeyR == GLFW_KEY_R && kActionPress == GLFW_PRESS);
static_assert(kKeyL == GLFW_KEY_L);

namespace {

// GLFW calls these from inside the event poll or wait; they only write
// into the bound events.
void OnScroll(GLFWwindow* window, double xoff, double yoff) {
  // The user pointer is null until BindWindowEvents sets it, and a bound WindowEvents starts with
  // a null view; in both cases the step is dropped, not kept for later.
  auto* events = static_cast<WindowEvents*>(glfwGetWindowUserPointer(window));
  if (!events || !events->view) return;
  CursorPosition cursor{0, 0};
  glfwGetCursorPos(window, &cursor.x, &cursor.y);
  // Asked at each wheel step, so that a step after a resize is reckoned with the new size.
  int dimx = 0, dimy = 0;
  glfwGetFramebufferSize(window, &dimx, &dimy);
  NoteWheelStep(events->navigation, *events->view, xoff, yoff, cursor, dimx, dimy);
}

void OnKey(GLFWwindow* window, int key, int /*scancode*/, int action, int mods) {
  auto* events = static_cast<WindowEvents*>(glfwGetWindowUserPointer(window));
  // Each of the three gets the event unfiltered, repeats and releases included, and has to tell
  // the actions apart itself. The modifiers go to the log keys alone.
  if (events) CountKeyEvent(events->presses, key, action);
  if (events) NoteNavigationKey(events->navigation, key, action);
  if (events) CountLogKeyEvent(events->presses, key, action, mods);
}

void OnRefresh(GLFWwindow* window) {
  auto* events = static_cast<WindowEvents*>(glfwGetWindowUserPointer(window));
  // Only a flag: several requests before the loop looks merge into one, and nothing here clears
  // it.
  if (events) events->repaintrequested = true;
}

}  // namespace

// A held key stays true, as glfwGetKey never answers GLFW_REPEAT. With sticky keys on, asking
// changes the answer: a key tapped and released between two polls reads true once, then false.
bool GlfwInput::KeyPressed(int key) { return glfwGetKey(window_, key) == GLFW_PRESS; }

bool GlfwInput::ButtonPressed(int button) { return glfwGetMouseButton(window_, button) == GLFW_PRESS; }

CursorPosition GlfwInput::Cursor() {
  // In screen coordinates from the content area's upper left corner, y growing downwards; a drag
  // that leaves the window can give negative values.
  CursorPosition position{0, 0};
  glfwGetCursorPos(window_, &position.x, &position.y);
  return position;
}

void BindWindowEvents(GLFWwindow* window, WindowEvents* events) {
  // A window has one user pointer and one callback of each kind, so binding again replaces the
  // earlier events and callbacks rather than adding to them.
  glfwSetWindowUserPointer(window, events);
  glfwSetScrollCallback(window, OnScroll);
  glfwSetKeyCallback(window, OnKey);
  glfwSetWindowRefreshCallback(window, OnRefresh);
}

}  // namespace graph
