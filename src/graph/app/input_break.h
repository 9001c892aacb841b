// Input during a long frame. A frame of tens of millions of points drawn
// on the CPU takes a second or more, and GLFW reads input only between
// frames: a click or a key waited for the whole frame, and during a
// followed burst, which draws frame after frame, for one more. The pass
// over the points asks InputBreak from time to time whether a key or a
// mouse button was pressed or released on the window since the frame
// began; the frame is then abandoned, unshown, so that the loop answers
// the input at once and draws again after it. Never two frames in a row
// are abandoned, so that a held key or a stream of clicks cannot keep the
// picture from being drawn, and a frame that a picture is saved from is
// never abandoned. Stage 0 has cleared staging by then: what it held of
// the frame on screen is kept before such a frame and put back after it,
// so that a click picks what the window shows. Main thread only, like all
// of GLFW, with the GL context current.
#pragma once

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include "graph/draw/frame.h"
#include "graph/draw/staging_copy.h"

namespace graph {

class InputBreak {
 public:
  // Holds the window, which must outlive it.
  explicit InputBreak(GLFWwindow* window) : window_(window) {}

  // Before scene's frame of dimx x dimy is drawn: whether it may be
  // abandoned for input (saving: a picture is to be saved from it; a pass
  // is ended only within a plot of CpuMarks::kStopCheckPoints points or
  // more), and if so, staging's window part kept.
  void Arm(const Scene& scene, bool saving, int dimx, int dimy);

  // For the pass over the points (CpuMarks::stop): true when the frame
  // may be abandoned and a press or release of a key or a mouse button on
  // the window waits among the events that have arrived; the events stay
  // where they are, in their order. False when the window is not on an X
  // display.
  bool Check();

  // After the frame: true when Check ended it, staging then holding again
  // what it held before the frame.
  bool Abandoned(const Scene& scene);

 private:
  GLFWwindow* window_;
  bool armed_ = false;
  bool abandoned_ = false;
  StagingCopy kept_;
};

}  // namespace graph
