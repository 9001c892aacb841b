// The end-to-end harness on Xlib: window search, frame counting through the
// DAMAGE extension, XTest input, pixel reads and the close request.
#include "x_session.h"

#include <poll.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstdlib>

// Xlib defines Status (and other plain words) as macros; its headers come
// after ours, and the macro is dropped so korvo::Status stays usable.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#undef Status

namespace e2e {

namespace {

using Clock = std::chrono::steady_clock;

// The longest single wait for X events before the viewer's liveness is
// checked again; events end the wait sooner.
constexpr int kLivenessCheckMs = 200;

// Frames to wait after an input event before the viewer has surely acted
// on it: the first swap seen afterwards may have been issued before the
// viewer polled the event, the next iteration polls it, and only the one
// after that reads it in its controls.
constexpr int kFramesToSeeInput = 3;

// Errors of requests on windows that vanish meanwhile (the viewer may end
// at any time) must not end the test; each call checks its own result.
int IgnoreXError(Display*, XErrorEvent*) { return 0; }

// Maps an X pixel value to 8-bit channels by the visual's masks.
uint8_t Channel(unsigned long pixel, unsigned long mask) {
  // A visual without colour masks gives 0 here. Going on would shift by the full width of the type
  // and then divide by a top of 0.
  if (mask == 0) return 0;
  unsigned long value = (pixel & mask) >> std::countr_zero(mask);
  unsigned long top = mask >> std::countr_zero(mask);
  // Scales the channel's own range to 0..255, rounding down. With mask 0xf800 the shift is 11 and
  // top is 31, so a value of 16 gives 16 * 255 / 31 = 131 and a full 31 gives 255.
  return static_cast<uint8_t>(value * 255 / top);
}

}  // namespace

// The Xlib side of a session, filled in two stages: Connect sets the display, the root and the
// damage event base, then WaitForWindow sets the window, its damage object and its colour masks. A
// window of 0 means the second stage has not happened, which NeedWindow turns into an error.
struct XSession::XState {
  Display* display = nullptr;
  ::Window root = 0;
  ::Window window = 0;
  Damage damage = 0;
  // The server assigns extension event numbers at run time, so PumpEvents recognises a damage
  // report as this base plus XDamageNotify.
  int damage_event_base = 0;
  // Counts CreateNotify events since Connect. They are selected on the root window only, so just
  // its direct children count, not windows nested inside them.
  int created_windows = 0;
  unsigned long red_mask = 0, green_mask = 0, blue_mask = 0;
  // Keys and buttons pressed but not yet released. The destructor releases what is left here,
  // because the server would otherwise keep them down after the session ends.
  std::vector<KeyCode> held_keys;
  std::vector<unsigned> held_buttons;
};

namespace {

// The window's title: _NET_WM_NAME if set, else WM_NAME.
std::string TitleOf(Display* display, ::Window window) {
  Atom net_wm_name = XInternAtom(display, "_NET_WM_NAME", False);
  Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  std::string title;
  // The length of 1024 is in 32-bit units, so up to 4096 bytes of title are read. Success is also
  // returned for a property that does not exist, with data left null, hence the second test before
  // falling back to WM_NAME.
  if (XGetWindowProperty(display, window, net_wm_name, 0, 1024, False, utf8, &type, &format, &count, &after, &data) ==
          Success &&
      data) {
    title.assign(reinterpret_cast<char*>(data), count);
    XFree(data);
    return title;
  }
  char* name = nullptr;
  if (XFetchName(display, window, &name) && name) {
    title = name;
    XFree(name);
  }
  return title;
}

// The window's _NET_WM_PID, or 0 if it has none.
unsigned long PidOf(Display* display, ::Window window) {
  Atom net_wm_pid = XInternAtom(display, "_NET_WM_PID", False);
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  unsigned long pid = 0;
  if (XGetWindowProperty(display, window, net_wm_pid, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after,
                         &data) == Success &&
      data) {
    // Xlib hands out items of format 32 as an array of long, even where long has 64 bits, so the
    // value is read as unsigned long and not as a 32-bit integer.
    if (count == 1 && format == 32) pid = *reinterpret_cast<unsigned long*>(data);
    XFree(data);
  }
  return pid;
}

// Depth-first search for a viewable window with this title whose pid, if
// it carries one, is `pid`.
::Window FindViewable(Display* display, ::Window under, const std::string& title, unsigned long pid) {
  ::Window root_return, parent_return;
  ::Window* children = nullptr;
  unsigned count = 0;
  // The query fails if the window vanished since its parent was listed; that counts as nothing
  // found in this branch.
  if (!XQueryTree(display, under, &root_return, &parent_return, &children, &count)) return 0;
  ::Window found = 0;
  for (unsigned i = 0; i < count && !found; ++i) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, children[i], &attributes)) continue;
    // Skips the whole subtree, since no descendant of an unmapped window can be viewable.
    if (attributes.map_state != IsViewable) continue;
    unsigned long window_pid = PidOf(display, children[i]);
    // A window without a pid is accepted on its title alone. The children of a window are searched
    // only if the window itself does not match, so the outermost match wins.
    if (TitleOf(display, children[i]) == title && (window_pid == 0 || window_pid == pid)) {
      found = children[i];
    } else {
      found = FindViewable(display, children[i], title, pid);
    }
  }
  if (children) XFree(children);
  return found;
}

}  // namespace

XSession::XSession() : x_(std::make_unique<XState>()) {}

// Input is released first, while the display is still open, and XSync makes sure the server has
// handled the releases before the viewer is killed. The connection is closed last.
XSession::~XSession() {
  if (x_->display) {
    for (KeyCode code : x_->held_keys) XTestFakeKeyEvent(x_->display, code, False, CurrentTime);
    for (unsigned button : x_->held_buttons) XTestFakeButtonEvent(x_->display, button, False, CurrentTime);
    XSync(x_->display, False);
  }
  viewer_.Kill();
  if (x_->display) XCloseDisplay(x_->display);
}

korvo::Status XSession::Connect() {
  if (x_->display) return {};
  // The handler is global to the process and replaces Xlib's default one, which ends the program
  // on any protocol error. It is in place before the first request is made.
  XSetErrorHandler(IgnoreXError);
  x_->display = XOpenDisplay(nullptr);
  if (!x_->display) {
    const char* name = std::getenv("DISPLAY");
    return korvo::Fail(std::string("cannot open the X display \"") + (name ? name : "") +
                       "\" (run under xvfb-run)");
  }
  int event_base, error_base, major, minor;
  if (!XTestQueryExtension(x_->display, &event_base, &error_base, &major, &minor)) {
    return korvo::Fail("the X server lacks the XTEST extension");
  }
  if (!XDamageQueryExtension(x_->display, &x_->damage_event_base, &error_base)) {
    return korvo::Fail("the X server lacks the DAMAGE extension");
  }
  x_->root = DefaultRootWindow(x_->display);
  // Asks for the CreateNotify events that PumpEvents counts. Windows that already exist at this
  // point are not included in the count.
  XSelectInput(x_->display, x_->root, SubstructureNotifyMask);
  XSync(x_->display, False);
  return {};
}

korvo::Status XSession::Launch(const ChildOptions& options) { return viewer_.Start(options); }

korvo::Status XSession::Sync() {
  if (!x_->display) return korvo::Fail("not connected to the X display");
  // Waits until the server has handled every request sent so far. False keeps the events that
  // arrive meanwhile in the queue, so PumpEvents can still count them.
  XSync(x_->display, False);
  return {};
}

// Guards the methods that act on the viewer's window. The window is set only after a successful
// connection, so passing this check also means the display is open.
korvo::Status XSession::NeedWindow() const {
  if (!x_->window) return korvo::Fail("no viewer window was found yet");
  return {};
}

korvo::Result<XSession::ScreenPoint> XSession::ToScreen(int x, int y) const {
  if (auto window = NeedWindow(); !window) return korvo::Fail(window.error());
  ScreenPoint screen;
  ::Window child;
  if (!XTranslateCoordinates(x_->display, x_->window, x_->root, x, y, &screen.x, &screen.y, &child)) {
    return korvo::Fail("the window is on another screen");
  }
  return screen;
}

// Handles all queued events and returns how many damage reports were among them, after waiting up
// to wait_ms if the queue is empty. A result of 0 may mean that time ran out or that only other
// events came, so callers loop against their own deadline.
int XSession::PumpEvents(int wait_ms) {
  Display* display = x_->display;
  // Xlib may already have read events from the socket into its own queue. Polling the socket would
  // then sleep although there is work to do, so the queue is checked first. XPending also flushes
  // requests that are still buffered.
  if (wait_ms > 0 && XPending(display) == 0) {
    pollfd fd{ConnectionNumber(display), POLLIN, 0};
    poll(&fd, 1, wait_ms);
  }
  int frames = 0;
  while (XPending(display) > 0) {
    XEvent event;
    XNextEvent(display, &event);
    if (event.type == CreateNotify) {
      ++x_->created_windows;
    } else if (event.type == x_->damage_event_base + XDamageNotify) {
      // Drawing that reaches the server before the damage is emptied adds to the same report, so
      // this count can be lower than the number of swaps.
      ++frames;
      // Empty the damage again, so the next swap reports anew.
      XDamageSubtract(display, x_->damage, None, None);
    }
  }
  return frames;
}

int XSession::CreatedWindows() {
  // The round trip brings in the creations that happened up to now, and the pump then counts them
  // without waiting. Without a connection the answer is 0.
  if (!Sync()) return 0;
  PumpEvents(0);
  return x_->created_windows;
}

// Searches the window tree again after each batch of events, until the window is viewable, the
// viewer ends or the deadline passes. Connect and Launch come first: the search needs the display
// and the viewer's pid.
korvo::Status XSession::WaitForWindow(const std::string& title, Timeout timeout) {
  if (auto synced = Sync(); !synced) return synced;
  auto deadline = Clock::now() + timeout;
  for (;;) {
    XSync(x_->display, False);
    PumpEvents(0);
    ::Window window = FindViewable(x_->display, x_->root, title, static_cast<unsigned long>(viewer_.pid()));
    if (window) {
      XWindowAttributes attributes;
      // The window vanished between the search and this query, so the search starts over.
      if (!XGetWindowAttributes(x_->display, window, &attributes)) continue;
      // From here on NeedWindow passes. MovePointer at the end of this block relies on that, and
      // on the size stored just below.
      x_->window = window;
      width_ = attributes.width;
      height_ = attributes.height;
      x_->red_mask = attributes.visual->red_mask;
      x_->green_mask = attributes.visual->green_mask;
      x_->blue_mask = attributes.visual->blue_mask;
      // This level reports only when the damage goes from empty to non-empty. Frames are therefore
      // counted only as long as each report is followed by a subtract.
      x_->damage = XDamageCreate(x_->display, window, XDamageReportNonEmpty);
      // No window manager gives focus under a bare X server: take it, and
      // keep the pointer inside as well.
      XSetInputFocus(x_->display, window, RevertToPointerRoot, CurrentTime);
      return MovePointer(width_ / 2, height_ / 2);
    }
    if (!viewer_.Running()) {
      return korvo::Fail("the program ended before its window \"" + title + "\" appeared; " + viewer_.Describe());
    }
    if (Clock::now() >= deadline) {
      return korvo::Fail("no window \"" + title + "\" within " + std::to_string(timeout.count()) + " ms; " +
                         viewer_.Describe());
    }
    PumpEvents(std::min(MillisecondsLeft(deadline), kLivenessCheckMs));
  }
}

// Counts damage reports that arrive after the call, asking for a repaint before each one it still
// needs, so that a viewer that draws only on demand also makes progress. A count of 0 sends one
// request and returns without waiting.
korvo::Status XSession::WaitFrames(int count, Timeout timeout) {
  if (auto window = NeedWindow(); !window) return window;
  auto deadline = Clock::now() + timeout;
  // Reports queued up to now are of frames before this call.
  XSync(x_->display, False);
  PumpEvents(0);
  // Damage left over from earlier drawing would keep the next swap from raising a report. The
  // flush in RequestRepaint sends this request along.
  XDamageSubtract(x_->display, x_->damage, None, None);
  if (auto asked = RequestRepaint(); !asked) return asked;
  int seen = 0;
  while (seen < count) {
    if (!viewer_.Running()) {
      return korvo::Fail("the program ended after " + std::to_string(seen) + " of " + std::to_string(count) +
                         " frames; " + viewer_.Describe());
    }
    if (Clock::now() >= deadline) {
      return korvo::Fail("only " + std::to_string(seen) + " of " + std::to_string(count) + " frames within " +
                         std::to_string(timeout.count()) + " ms; " + viewer_.Describe());
    }
    int frames = PumpEvents(std::min(MillisecondsLeft(deadline), kLivenessCheckMs));
    seen += frames;
    // Asks again only once a frame has been seen, so requests do not pile up. For a count of 3
    // with one report per pump, that makes three requests: one before the loop and one after each
    // of the first two frames.
    if (frames > 0 && seen < count) {
      if (auto asked = RequestRepaint(); !asked) return asked;
    }
  }
  return {};
}

// Sends the window a synthetic Expose event covering its whole stored size. The count of 0 says
// that no further Expose follows, which is what many programs wait for before they redraw.
korvo::Status XSession::RequestRepaint() {
  if (auto window = NeedWindow(); !window) return window;
  XEvent event{};
  event.xexpose.type = Expose;
  event.xexpose.window = x_->window;
  event.xexpose.width = width_;
  event.xexpose.height = height_;
  event.xexpose.count = 0;
  if (!XSendEvent(x_->display, x_->window, False, ExposureMask, &event)) {
    return korvo::Fail("the repaint request could not be sent");
  }
  XFlush(x_->display);
  return {};
}

// Sends no repaint requests, unlike WaitFrames, so it measures what the viewer draws by itself or
// because of the action. The period starts before the action and includes its running time. An
// action that waits for frames itself takes those reports out of the count.
korvo::Result<int> XSession::CountFramesDuring(Timeout period, const std::function<korvo::Status()>& action) {
  if (auto window = NeedWindow(); !window) return std::unexpected(window.error());
  auto end = Clock::now() + period;
  XSync(x_->display, False);
  PumpEvents(0);
  XDamageSubtract(x_->display, x_->damage, None, None);
  // Without the flush the subtract could sit in Xlib's buffer while the action runs, and the first
  // frame caused by the action might raise no report.
  XFlush(x_->display);
  if (action) {
    if (auto done = action(); !done) return std::unexpected(done.error());
  }
  int frames = 0;
  while (Clock::now() < end) {
    if (!viewer_.Running()) return korvo::Fail("the program ended while its frames were counted; " + viewer_.Describe());
    frames += PumpEvents(std::min(MillisecondsLeft(end), kLivenessCheckMs));
  }
  return frames;
}

// ---- Input -----------------------------------------------------------------

korvo::Status XSession::PressKey(KeySymbol key) {
  if (auto window = NeedWindow(); !window) return window;
  KeyCode code = XKeysymToKeycode(x_->display, key);
  // Xlib returns 0 for a symbol that no key of the current keyboard mapping produces.
  if (code == 0) return korvo::Fail("no key code for key symbol " + std::to_string(key));
  XTestFakeKeyEvent(x_->display, code, True, CurrentTime);
  x_->held_keys.push_back(code);
  return Sync();
}

korvo::Status XSession::ReleaseKey(KeySymbol key) {
  if (auto window = NeedWindow(); !window) return window;
  KeyCode code = XKeysymToKeycode(x_->display, key);
  if (code == 0) return korvo::Fail("no key code for key symbol " + std::to_string(key));
  XTestFakeKeyEvent(x_->display, code, False, CurrentTime);
  std::erase(x_->held_keys, code);
  return Sync();
}

// Press and release go out together, with no frame between them, so the key is never entered in
// held_keys. HoldKey is the variant that keeps it down over several frames.
korvo::Status XSession::TapKey(KeySymbol key) {
  if (auto window = NeedWindow(); !window) return window;
  KeyCode code = XKeysymToKeycode(x_->display, key);
  if (code == 0) return korvo::Fail("no key code for key symbol " + std::to_string(key));
  XTestFakeKeyEvent(x_->display, code, True, CurrentTime);
  XTestFakeKeyEvent(x_->display, code, False, CurrentTime);
  return Sync();
}

korvo::Status XSession::HoldKey(KeySymbol key, int frames, Timeout timeout) {
  if (auto pressed = PressKey(key); !pressed) return pressed;
  auto waited = WaitFrames(frames, timeout);
  // The key is released even if the wait failed, and the wait's error is then the one returned, as
  // it came first.
  auto released = ReleaseKey(key);
  if (!waited) return waited;
  return released;
}

korvo::Status XSession::MovePointer(int x, int y) {
  // XTest moves the pointer in screen coordinates, while callers pass window coordinates.
  auto screen = ToScreen(x, y);
  if (!screen) return korvo::Fail(screen.error());
  XTestFakeMotionEvent(x_->display, DefaultScreen(x_->display), screen->x, screen->y, CurrentTime);
  return Sync();
}

korvo::Status XSession::PressButton(int button) {
  if (auto window = NeedWindow(); !window) return window;
  XTestFakeButtonEvent(x_->display, static_cast<unsigned>(button), True, CurrentTime);
  x_->held_buttons.push_back(static_cast<unsigned>(button));
  return Sync();
}

korvo::Status XSession::ReleaseButton(int button) {
  if (auto window = NeedWindow(); !window) return window;
  XTestFakeButtonEvent(x_->display, static_cast<unsigned>(button), False, CurrentTime);
  std::erase(x_->held_buttons, static_cast<unsigned>(button));
  return Sync();
}

korvo::Status XSession::Click(int button, int x, int y, Timeout timeout) {
  // With 0 steps the loop in Drag does not run, so its division by steps is never reached and the
  // button goes down and up at the same place.
  return Drag(button, x, y, x, y, 0, timeout);
}

// Waits for frames after every stage, so the viewer sees the move, the press, each step and the
// release in separate iterations. One deadline covers all these waits together.
korvo::Status XSession::Drag(int button, int x0, int y0, int x1, int y1, int steps, Timeout timeout) {
  auto deadline = Clock::now() + timeout;
  auto frames = [&] { return WaitFrames(kFramesToSeeInput, Timeout(MillisecondsLeft(deadline))); };
  if (auto moved = MovePointer(x0, y0); !moved) return moved;
  if (auto waited = frames(); !waited) return waited;
  if (auto pressed = PressButton(button); !pressed) return pressed;
  korvo::Status held = frames();
  for (int step = 1; held && step <= steps; ++step) {
    // Multiplies before dividing, so the last step lands exactly on the end point. From 100 to 200
    // in 3 steps the positions are 133, 166 and 200.
    held = MovePointer(x0 + (x1 - x0) * step / steps, y0 + (y1 - y0) * step / steps);
    if (held) held = frames();
  }
  // Runs even if a step failed, so the button does not stay down; the earlier error is still the
  // one reported.
  auto released = ReleaseButton(button);
  if (!held) return held;
  if (!released) return released;
  return frames();
}

// Presses wherever the pointer is now, then moves to (x, y) and releases there. No frame is
// awaited in between, so the viewer can receive all three events in one poll.
korvo::Status XSession::TapButton(int button, int x, int y) {
  auto screen = ToScreen(x, y);
  if (!screen) return korvo::Fail(screen.error());
  XTestFakeButtonEvent(x_->display, static_cast<unsigned>(button), True, CurrentTime);
  XTestFakeMotionEvent(x_->display, DefaultScreen(x_->display), screen->x, screen->y, CurrentTime);
  XTestFakeButtonEvent(x_->display, static_cast<unsigned>(button), False, CurrentTime);
  return Sync();
}

// Ends a press begun with PressButton. The motion and the release are sent back to back, so the
// viewer may find both waiting at once.
korvo::Status XSession::MoveAndRelease(int button, int x, int y) {
  auto screen = ToScreen(x, y);
  if (!screen) return korvo::Fail(screen.error());
  XTestFakeMotionEvent(x_->display, DefaultScreen(x_->display), screen->x, screen->y, CurrentTime);
  XTestFakeButtonEvent(x_->display, static_cast<unsigned>(button), False, CurrentTime);
  std::erase(x_->held_buttons, static_cast<unsigned>(button));
  return Sync();
}

korvo::Status XSession::Scroll(int steps) {
  if (auto window = NeedWindow(); !window) return window;
  // X delivers wheel notches as clicks of button 4 for up and button 5 for down. Scroll(-3) sends
  // three clicks of button 5, and Scroll(0) sends none.
  unsigned button = steps > 0 ? 4 : 5;
  for (int i = 0; i < std::abs(steps); ++i) {
    XTestFakeButtonEvent(x_->display, button, True, CurrentTime);
    XTestFakeButtonEvent(x_->display, button, False, CurrentTime);
  }
  return Sync();
}

korvo::Status XSession::ResizeWindow(int width, int height) {
  if (auto window = NeedWindow(); !window) return window;
  XResizeWindow(x_->display, x_->window, static_cast<unsigned>(width), static_cast<unsigned>(height));
  if (auto synced = Sync(); !synced) return synced;
  XWindowAttributes attributes;
  // Reads back the size the server really gave, since a window manager may refuse or alter the
  // request. Success says nothing about whether the viewer has drawn at the new size yet.
  if (!XGetWindowAttributes(x_->display, x_->window, &attributes)) {
    return korvo::Fail("the window is gone; " + viewer_.Describe());
  }
  width_ = attributes.width;
  height_ = attributes.height;
  if (width_ != width || height_ != height) {
    return korvo::Fail("the window is " + std::to_string(width_) + " x " + std::to_string(height_) + " after resizing");
  }
  return {};
}

// Sends the message a window manager sends when the user closes a window. With an empty event mask
// it goes to the client that created the window. The method does not wait for the viewer to end.
korvo::Status XSession::RequestClose() {
  if (auto window = NeedWindow(); !window) return window;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = x_->window;
  event.xclient.message_type = XInternAtom(x_->display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(x_->display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  if (!XSendEvent(x_->display, x_->window, False, NoEventMask, &event)) {
    return korvo::Fail("the close request could not be sent");
  }
  return Sync();
}

// ---- Pixels ------------------------------------------------------------------

korvo::Result<Rgb> XSession::Pixel(int x, int y) {
  if (auto window = NeedWindow(); !window) return std::unexpected(window.error());
  // Checks against the size stored by the last WaitForWindow, ResizeWindow or Capture, because
  // XGetImage fails for a place outside the window.
  if (x < 0 || y < 0 || x >= width_ || y >= height_) {
    return korvo::Fail("pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") is outside the window");
  }
  XImage* image = XGetImage(x_->display, x_->window, x, y, 1, 1, AllPlanes, ZPixmap);
  if (!image) return korvo::Fail("the window's pixels cannot be read; " + viewer_.Describe());
  unsigned long pixel = XGetPixel(image, 0, 0);
  XDestroyImage(image);
  return Rgb{Channel(pixel, x_->red_mask), Channel(pixel, x_->green_mask), Channel(pixel, x_->blue_mask)};
}

korvo::Result<Image> XSession::Capture() {
  if (auto window = NeedWindow(); !window) return std::unexpected(window.error());
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(x_->display, x_->window, &attributes)) {
    return korvo::Fail("the window is gone; " + viewer_.Describe());
  }
  // Takes the current size, so a window that changed its size by itself is captured whole, and
  // later calls to Pixel use the new bounds.
  width_ = attributes.width;
  height_ = attributes.height;
  XImage* image = XGetImage(x_->display, x_->window, 0, 0, static_cast<unsigned>(width_),
                            static_cast<unsigned>(height_), AllPlanes, ZPixmap);
  if (!image) return korvo::Fail("the window's pixels cannot be read; " + viewer_.Describe());
  Image result{width_, height_, {}};
  result.pixels.reserve(static_cast<size_t>(width_) * height_);
  // Stores rows from the top, each from left to right, so pixel (x, y) has index y * width + x. In
  // a window 800 wide, (3, 2) is at 1603.
  for (int y = 0; y < height_; ++y) {
    for (int x = 0; x < width_; ++x) {
      unsigned long pixel = XGetPixel(image, x, y);
      result.pixels.push_back({Channel(pixel, x_->red_mask), Channel(pixel, x_->green_mask),
                               Channel(pixel, x_->blue_mask)});
    }
  }
  XDestroyImage(image);
  return result;
}

// Tests the pixel before looking at the clock, so even a timeout of 0 gets one reading. Between
// readings it waits for a frame instead of sleeping, and if none comes, the error from WaitFrames
// is returned.
korvo::Status XSession::WaitForPixel(int x, int y, const std::function<bool(Rgb)>& holds, Timeout timeout) {
  auto deadline = Clock::now() + timeout;
  for (;;) {
    auto pixel = Pixel(x, y);
    if (!pixel) return std::unexpected(pixel.error());
    if (holds(*pixel)) return {};
    if (Clock::now() >= deadline) {
      return korvo::Fail("pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") still " +
                         std::to_string(pixel->r) + " " + std::to_string(pixel->g) + " " +
                         std::to_string(pixel->b) + " after " + std::to_string(timeout.count()) + " ms");
    }
    if (auto frame = WaitFrames(1, Timeout(MillisecondsLeft(deadline))); !frame) return frame;
  }
}

}  // namespace e2e
