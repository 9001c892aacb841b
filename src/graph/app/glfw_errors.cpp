// GLFW's error descriptions, kept for the start-up failure lines.
#include "graph/app/glfw_errors.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <cstring>

#include "korvo/escape.h"

namespace graph {

namespace {

// GLFW cuts its descriptions to this size itself. A fixed slot, so that the
// callback never allocates (nor throws through GLFW's C code).
struct Cause {
  bool held = false;
  char text[1024] = {};
};

// Per thread: threads that wake the frame loop call GLFW too.
Cause& ThisThreadsCause() {
  thread_local Cause cause;
  return cause;
}

// The first error counts: later ones mostly follow from it.
void Keep(int /*code*/, const char* description) {
  Cause& cause = ThisThreadsCause();
  if (cause.held) return;
  cause.held = true;
  std::strncpy(cause.text, description ? description : "", sizeof cause.text - 1);
}

}  // namespace

void CatchGlfwErrors() { glfwSetErrorCallback(Keep); }

std::string WithGlfwCause(std::string_view line, std::string_view otherwise) {
  Cause& cause = ThisThreadsCause();
  const std::string said = cause.held ? korvo::EscapeName(cause.text) : std::string(otherwise);
  cause = {};
  std::string text(line);
  if (!said.empty()) {
    text += ": ";
    text += said;
  }
  return text;
}

}  // namespace graph
