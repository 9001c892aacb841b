// GLFW's own words for what failed, for the lines of a start that fails
// (a missing DISPLAY, a display that refuses the connection, no GL
// context). GLFW tells its errors only to a callback that gets no data of
// ours, and a failed glfwInit forgets its error before it returns, so the
// description waits in a slot of the thread that called GLFW until taken.
#pragma once

#include <string>
#include <string_view>

namespace graph {

// Installs the callback. Call before glfwInit, so that its failure is told.
void CatchGlfwErrors();

// line, then ": " and GLFW's description of the first error on this thread
// since the last call, escaped as names are so that the line stays one
// line: "Cannot start GLFW: X11: Failed to open display :5". Without such
// an error, line and ": " otherwise, or line alone when otherwise is empty.
std::string WithGlfwCause(std::string_view line, std::string_view otherwise = {});

}  // namespace graph
