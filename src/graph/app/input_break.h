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
// never abandoned. Main thread only, like all of GLFW.
#pragma once

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

namespace graph {

class InputBreak {
 public:
  // Holds the window, which must outlive it.
  explicit InputBreak(GLFWwindow* window) : window_(window) {}

  // Before a frame is drawn: whether it may be abandoned for input
  // (saving: a picture is to be saved from it). Forgets the last frame's
  // outcome.
  void Arm(bool saving);

  // For the pass over the points (CpuMarks::stop): true when the frame
  // may be abandoned and a press or release of a key or a mouse button on
  // the window waits among the events that have arrived; the events stay
  // where they are, in their order. False when the window is not on an X
  // display.
  bool Check();

  // True when Check ended the frame last armed.
  bool abandoned() const { return abandoned_; }

 private:
  GLFWwindow* window_;
  bool armed_ = false;
  bool abandoned_ = false;
};

}  // namespace graph
