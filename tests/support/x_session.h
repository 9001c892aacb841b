// The end-to-end harness: runs the real viewer on an X display and drives
// it as a user would. It starts the program, finds its window, counts the
// frames it draws (each buffer swap shows up as damage on the window),
// sends real key, pointer and wheel input through XTest, reads the window's
// pixels and asks the window to close as a window manager does.
//
// Every wait has a deadline and waits for an event (a line, a frame, the
// end of the process), never for a fixed time.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "child_process.h"
#include "korvo/result.h"

namespace e2e {

// X pointer buttons as XTest numbers them.
constexpr int kLeftButton = 1;
constexpr int kRightButton = 3;

// A key symbol (an X KeySym, e.g. XK_q or XK_KP_1 from <X11/keysym.h>).
using KeySymbol = unsigned long;

struct Rgb {
  uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};

// A captured window: width * height pixels, rows from the top.
struct Image {
  int width = 0;
  int height = 0;
  std::vector<Rgb> pixels;
  Rgb At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

class XSession {
 public:
  XSession();
  XSession(const XSession&) = delete;
  XSession& operator=(const XSession&) = delete;
  // Releases keys and buttons still held, kills the viewer if it runs and
  // closes the display connection.
  ~XSession();

  // Connects to the display named by DISPLAY and checks for the XTEST and
  // DAMAGE extensions. From here on, windows created on the display are
  // counted (CreatedWindows).
  korvo::Status Connect();

  // Starts the viewer (or the program in `options`). Needs no display.
  korvo::Status Launch(const ChildOptions& options);
  ChildProcess& viewer() { return viewer_; }

  // Waits for the viewer's visible top-level window with this title (and,
  // where the window carries one, the viewer's _NET_WM_PID), gives it the
  // keyboard focus and starts counting its frames. Fails early if the
  // viewer ends. Needs Connect and Launch.
  korvo::Status WaitForWindow(const std::string& title, Timeout timeout);

  // Waits until the window has drawn at least `count` frames after this
  // call (and after all input sent before it). The viewer draws only when
  // its picture can change, so each frame is asked for with a repaint
  // request (RequestRepaint). Needs WaitForWindow.
  korvo::Status WaitFrames(int count, Timeout timeout);

  // Sends an Expose event to the window, as the X server does when a part
  // of it is uncovered: the viewer answers with a frame.
  korvo::Status RequestRepaint();

  // The number of frames the window draws, unasked, from now until
  // `period` has passed, after `action` (if given) is done at the start:
  // a deliberate watch over a stretch of time, to see that nothing is
  // drawn while nothing happens, or what one input alone makes. Frames of
  // earlier input are not counted. Needs WaitForWindow.
  korvo::Result<int> CountFramesDuring(Timeout period, const std::function<korvo::Status()>& action = {});

  // Top-level and other windows created on the display since Connect.
  int CreatedWindows();

  // The window's size in pixels. Needs WaitForWindow.
  int width() const { return width_; }
  int height() const { return height_; }

  // ---- Input (needs WaitForWindow) --------------------------------------
  // Key press or release; the event has reached the X server on return.
  korvo::Status PressKey(KeySymbol key);
  korvo::Status ReleaseKey(KeySymbol key);
  // Press and release sent back to back in one flush, so the viewer is
  // likely to receive both in the same event poll.
  korvo::Status TapKey(KeySymbol key);
  // Presses the key, waits `frames` frames, releases it.
  korvo::Status HoldKey(KeySymbol key, int frames, Timeout timeout);

  // Moves the pointer to window coordinates (x right, y down from the top).
  korvo::Status MovePointer(int x, int y);
  korvo::Status PressButton(int button);
  korvo::Status ReleaseButton(int button);
  // Moves to (x, y), waits three frames, presses, holds the button across
  // three frames, releases and waits three more, so the viewer sees the
  // press, the held state and the release in separate iterations.
  korvo::Status Click(int button, int x, int y, Timeout timeout);
  // Presses at (x0, y0), moves to (x1, y1) in `steps` steps with a frame
  // after each, releases there; frames between as for Click.
  korvo::Status Drag(int button, int x0, int y0, int x1, int y1, int steps, Timeout timeout);
  // Press where the pointer is, a move to (x, y) and the release, sent back
  // to back in one flush, so the viewer is likely to receive all three in
  // the same event poll.
  korvo::Status TapButton(int button, int x, int y);
  // A move to (x, y) and the release of a held button, in one flush.
  korvo::Status MoveAndRelease(int button, int x, int y);
  // Wheel steps: positive scroll up (button 4), negative down (button 5).
  korvo::Status Scroll(int steps);

  // Resizes the window as a window manager would (there is none on a bare
  // X server) and takes the new size as the window's.
  korvo::Status ResizeWindow(int width, int height);

  // Sends WM_PROTOCOLS / WM_DELETE_WINDOW to the window, as a window
  // manager does when the user closes it.
  korvo::Status RequestClose();

  // ---- Pixels (need WaitForWindow) ---------------------------------------
  korvo::Result<Rgb> Pixel(int x, int y);
  korvo::Result<Image> Capture();
  // Reads the pixel after each frame until `holds` is true for it. On
  // failure the text names the last colour seen.
  korvo::Status WaitForPixel(int x, int y, const std::function<bool(Rgb)>& holds, Timeout timeout);

 private:
  struct XState;
  korvo::Status NeedWindow() const;
  // The screen position of window point (x, y); fails without a window or
  // when the window is on another screen.
  struct ScreenPoint {
    int x;
    int y;
  };
  korvo::Result<ScreenPoint> ToScreen(int x, int y) const;
  korvo::Status Sync();
  // Handles queued events; waits at most `wait_ms` for one to arrive.
  // Returns the number of frames (damage reports) among them.
  int PumpEvents(int wait_ms);

  ChildProcess viewer_;
  std::unique_ptr<XState> x_;
  int width_ = 0;
  int height_ = 0;
};

}  // namespace e2e
