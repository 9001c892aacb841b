// Tarnel's entry: checks the command line, opens the window with its GL
// context, prepares the render pipeline and the chart, and runs the frame
// loop until the window is closed or Q is pressed.
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include "korvo/err.h"
#include "korvo/gl.h"
#include "korvo/print.h"

using korvo::Println;

int main(int argc, char** argv) {
  // ---- Initialization -----------------------------------------------------
  if (argc != 2) {
    Println("Usage: ", argc > 0 ? argv[0] : "", "graphconfig.json");
    return 1;
  }
  if (!glfwInit()) {
    Println("Cannot start GLFW: no display?");
    return 1;
  }
  GLFWwindow* win = glfwCreateWindow(800, 600, "Tarnel", nullptr, nullptr);
  if (!win) {
    Println("Cannot create the window and its OpenGL context");
    return 1;
  }
  glfwSetInputMode(win, GLFW_STICKY_KEYS, GLFW_TRUE);
  glfwMakeContextCurrent(win);
  if (epoxy_gl_version() == 0) {
    Println("Cannot load the OpenGL entry points");
    return 1;
  }
  korvo::DumpErr();
  glEnable(GL_TEXTURE_2D);
  glfwSwapInterval(1);

  // ---- Frame loop ----------------------------------------------------------
  while (!glfwWindowShouldClose(win)) {
    int dimx = 0, dimy = 0;
    glfwGetFramebufferSize(win, &dimx, &dimy);
    glViewport(0, 0, dimx, dimy);
    glClear(GL_COLOR_BUFFER_BIT);
    glfwSwapBuffers(win);
    glfwPollEvents();
    korvo::DumpErr();
    if (glfwGetKey(win, GLFW_KEY_Q) == GLFW_PRESS) break;
  }

  // ---- End -----------------------------------------------------------------
  Println("Exit OK");
  return 0;
}
