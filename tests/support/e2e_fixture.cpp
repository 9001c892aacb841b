// The end-to-end fixture: viewer start in the fixture folder, colour search
// in window captures, waits on marks, and the end of a run by Q.
#include "e2e_fixture.h"

#include <X11/keysym.h>

#include <cmath>
#include <cstdlib>
#include <thread>

namespace e2e {

namespace {

using Clock = std::chrono::steady_clock;

constexpr Timeout kConnectTimeout = 10s;
constexpr Timeout kConnectRetryInterval = 50ms;

std::string DescribeColour(Rgb colour) {
  return std::to_string(colour.r) + " " + std::to_string(colour.g) + " " + std::to_string(colour.b);
}

}  // namespace

// The X server resets itself when its last client leaves, as at the end
// of the previous run, and refuses connections until it is done. Tries
// again until the deadline.
korvo::Status ConnectWhenServerAccepts(XSession& session) {
  auto deadline = Clock::now() + kConnectTimeout;
  for (;;) {
    korvo::Status connected = session.Connect();
    // The deadline is looked at only after an attempt, so there is at least one, and at the end
    // the caller gets the error of the last.
    if (connected || Clock::now() >= deadline) return connected;
    std::this_thread::sleep_for(kConnectRetryInterval);
  }
}

// Goes through all the cases instead of stopping at the first mismatch, so one failure shows the
// whole pattern; an empty result means that each pixel matched.
std::vector<std::string> PixelMismatches(const Image& image, const std::vector<PixelCase>& cases) {
  std::vector<std::string> mismatches;
  for (const PixelCase& c : cases) {
    Rgb seen = image.At(c.x, c.y);
    if (!Near(seen, c.expected))
      mismatches.push_back(std::string(c.what) + ": pixel (" + std::to_string(c.x) + ", " + std::to_string(c.y) +
                           ") is " + DescribeColour(seen) + ", expected " + DescribeColour(c.expected));
  }
  return mismatches;
}

std::string FixtureDir() { return std::string(TARNEL_SOURCE_DIR) + "/tests/data/e2e"; }

bool Near(Rgb a, Rgb b, int tolerance) {
  // Each channel is compared by itself and the limit is inclusive: with tolerance 4, a red of 104
  // is near 100 and 105 is not.
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

std::string Describe(const Box& box) {
  return "[" + std::to_string(box.left) + ", " + std::to_string(box.right) + "] x [" + std::to_string(box.top) +
         ", " + std::to_string(box.bottom) + "]";
}

// The smallest box around all pixels near the colour, with inclusive edges; separate patches end
// up in one box. Pixels (3, 5) and (7, 2) give left 3, right 7, top 2, bottom 5. No such pixel
// gives nullopt.
std::optional<Box> FindColour(const Image& image, Rgb colour) {
  std::optional<Box> box;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      if (!Near(image.At(x, y), colour)) continue;
      if (!box) {
        box = Box{x, y, x, y};
      } else {
        box->left = std::min(box->left, x);
        box->right = std::max(box->right, x);
        box->top = std::min(box->top, y);
        box->bottom = std::max(box->bottom, y);
      }
    }
  }
  return box;
}

// Counts pixels from (x, y) on, the first included, until the colour or the image ends; 0 if the
// start is outside or differs. From x = 797 in an image 800 wide, dx = 1 gives at most 3. One of
// dx and dy must not be zero, or a matching start would loop forever.
int RunLength(const Image& image, int x, int y, int dx, int dy, Rgb colour) {
  int length = 0;
  while (x >= 0 && y >= 0 && x < image.width && y < image.height && Near(image.At(x, y), colour)) {
    ++length;
    x += dx;
    y += dy;
  }
  return length;
}

korvo::Status ViewerRun::Start(const std::string& chart, ChildOptions options) {
  if (auto connected = ConnectWhenServerAccepts(session_); !connected) return connected;
  // The program and arguments are overwritten whatever the caller put there; the other options
  // pass through, with the fixture folder standing in for an empty workdir.
  options.program = TARNEL_BINARY;
  options.args = {chart};
  if (options.workdir.empty()) options.workdir = FixtureDir();
  if (auto launched = session_.Launch(options); !launched) return launched;
  if (auto window = session_.WaitForWindow("Tarnel", kStartTimeout); !window) return window;
  // Any other size makes the start fail here, before a test looks at pixels.
  if (session_.width() != 800 || session_.height() != 600) {
    return korvo::Fail("the window is " + std::to_string(session_.width()) + " x " +
                       std::to_string(session_.height()) + ", not 800 x 600");
  }
  return session_.WaitFrames(3, kStepTimeout);
}

// Looks at a single capture without waiting; WaitForBox is the one that tries again.
korvo::Result<Box> ViewerRun::BoxNow(Rgb colour) {
  auto image = session_.Capture();
  if (!image) return std::unexpected(image.error());
  std::optional<Box> box = FindColour(*image, colour);
  if (!box) return korvo::Fail("no pixel of colour " + DescribeColour(colour) + " in the window");
  return *box;
}

korvo::Result<Box> ViewerRun::WaitForBox(Rgb colour, const std::function<bool(const Box&)>& holds,
                                          Timeout timeout) {
  auto deadline = Clock::now() + timeout;
  // Kept only for the error text: the box of the latest capture that did not satisfy holds, or
  // "none" if the colour was absent.
  std::string last = "none";
  for (;;) {
    auto image = session_.Capture();
    if (!image) return std::unexpected(image.error());
    if (std::optional<Box> box = FindColour(*image, colour)) {
      // The condition is asked only about a box that exists, so an absent colour never satisfies
      // it.
      if (holds(*box)) return *box;
      last = Describe(*box);
    } else {
      last = "none";
    }
    // Comes after the capture and the test, so even a timeout of 0 looks at the window once.
    if (Clock::now() >= deadline) {
      return korvo::Fail("the box of colour " + DescribeColour(colour) + " is still " + last + " after " +
                         std::to_string(timeout.count()) + " ms");
    }
    // Waiting for the next frame paces the loop without sleeping. If that wait fails, its own
    // error is returned in place of the message about the box.
    if (auto frame = session_.WaitFrames(1, Timeout(MillisecondsLeft(deadline))); !frame) {
      return std::unexpected(frame.error());
    }
  }
}

// The same loop as WaitForBox, but the condition judges the whole capture. The text in what
// completes "the window did not show ..." in the error.
korvo::Result<Image> ViewerRun::WaitForImage(const std::function<bool(const Image&)>& holds, const std::string& what,
                                             Timeout timeout) {
  auto deadline = Clock::now() + timeout;
  for (;;) {
    auto image = session_.Capture();
    if (!image) return std::unexpected(image.error());
    if (holds(*image)) return image;
    if (Clock::now() >= deadline) {
      return korvo::Fail("the window did not show " + what + " within " + std::to_string(timeout.count()) + " ms");
    }
    if (auto frame = session_.WaitFrames(1, Timeout(MillisecondsLeft(deadline))); !frame) {
      return std::unexpected(frame.error());
    }
  }
}

korvo::Result<Box> ViewerRun::WaitForCentre(Rgb colour, double x, double y, double tolerance, Timeout timeout) {
  return WaitForBox(
      colour,
      [&](const Box& box) {
        // The tolerance holds for each axis separately, so the centre may lie anywhere in a square
        // around (x, y), edges included.
        return std::abs(box.CentreX() - x) <= tolerance && std::abs(box.CentreY() - y) <= tolerance;
      },
      timeout);
}

// Presses Q and then requires, in order, the farewell line, the process's end, status 0 and
// nothing printed after that line. The line and the exit each have their own kStepTimeout, so
// together they may take twice that long.
korvo::Result<std::string> ViewerRun::Quit() {
  if (auto tapped = session_.TapKey(XK_q); !tapped) return std::unexpected(tapped.error());
  if (auto line = session_.viewer().WaitForLine("Exit OK", kStepTimeout); !line) {
    return std::unexpected(line.error());
  }
  auto status = session_.viewer().WaitExit(kStepTimeout);
  if (!status) return std::unexpected(status.error());
  // WaitExit succeeds only after both pipes have reached their end, so this is the complete
  // output.
  std::string output = session_.viewer().Output();
  if (*status != 0) return korvo::Fail("exit status " + std::to_string(*status) + "; " + session_.viewer().Describe());
  // The wait above accepts the line wherever it comes after the last match; this check rejects
  // output that follows it.
  if (!output.ends_with("Exit OK\n")) return korvo::Fail("\"Exit OK\" is not the last line: " + output);
  return output;
}

}  // namespace e2e
