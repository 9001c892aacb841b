// The hidden-window GL fixture.
#include "gl_context.h"

#include <cstdlib>

namespace {
GLFWwindow* hidden_window = nullptr;
}

void GlTest::SetUpTestSuite() {
  // The window outlives its suite, so later suites stop here and reuse the context that the first
  // one made current.
  if (hidden_window) return;
  if (!glfwInit()) {
    std::fprintf(stderr, "GL tests need an X display (run them under xvfb-run)\n");
    std::exit(1);
  }
  // Hints apply only to windows created after them, so this has to come before glfwCreateWindow.
  glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
  hidden_window = glfwCreateWindow(800, 600, "Tarnel GL test", nullptr, nullptr);
  if (!hidden_window) {
    std::fprintf(stderr, "cannot create a GL context\n");
    std::exit(1);
  }
  glfwMakeContextCurrent(hidden_window);
}

void GlTest::TearDown() { EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << "GL error left pending"; }

