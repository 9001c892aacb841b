// Shared pieces of the end-to-end tests that run the viewer on a fixture
// chart: starting it in the fixture folder (so the chart's relative CSV
// paths resolve), finding coloured marks in the window, waiting for a mark
// to reach a place, and ending the run with Q.
//
// Window coordinates count from the top left. On a fresh view the chart
// point (x, y) lands at window pixel ((x + 1) / 2 * 800, (1 - y) / 2 * 600).
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "korvo/result.h"
#include "x_session.h"

namespace e2e {

using namespace std::chrono_literals;

inline constexpr Timeout kStartTimeout = 30s;
inline constexpr Timeout kStepTimeout = 20s;

// Connects `session` to the display, trying again until a deadline while
// the X server refuses connections (it resets when its last client leaves).
korvo::Status ConnectWhenServerAccepts(XSession& session);

// A pixel of a capture and the colour expected there (within Near).
struct PixelCase {
  const char* what;
  int x, y;
  Rgb expected;
};

// One line for each case whose pixel is not near its expected colour,
// naming the case, the place and both colours; empty when all match.
std::vector<std::string> PixelMismatches(const Image& image, const std::vector<PixelCase>& cases);

// The folder of the end-to-end fixture charts and their CSV files.
std::string FixtureDir();

// True when every channel of `a` lies within `tolerance` of `b`'s; colours
// of 0.5 come out as 127 or 128 depending on the rounding of the driver.
bool Near(Rgb a, Rgb b, int tolerance = 3);

inline constexpr Rgb kBlack{0, 0, 0};

// The smallest rectangle of window pixels holding every pixel of a colour,
// edges included.
struct Box {
  int left = 0, top = 0, right = 0, bottom = 0;
  int Width() const { return right - left + 1; }
  int Height() const { return bottom - top + 1; }
  double CentreX() const { return (left + right + 1) / 2.0; }
  double CentreY() const { return (top + bottom + 1) / 2.0; }
};

// Readable form for failure messages: "[left, right] x [top, bottom]".
std::string Describe(const Box& box);

// The box of all pixels of `image` near `colour`; nothing if there are none.
std::optional<Box> FindColour(const Image& image, Rgb colour);

// The length of the run of pixels near `colour` that starts at (x, y) and
// goes in steps of (dx, dy), the start included; 0 if (x, y) is not that
// colour.
int RunLength(const Image& image, int x, int y, int dx, int dy, Rgb colour);

// A viewer run on a fixture chart, ended by the test with Quit. The
// viewer is killed if the run goes away first.
class ViewerRun {
 public:
  // Starts the viewer on `chart`, a path relative to FixtureDir, with
  // FixtureDir as its working directory; waits for its 800 x 600 window and
  // its first frames. `options` may set what else the run needs (its
  // standard streams, the environment, another working directory, from
  // which chart is then taken); program and arguments are set here.
  korvo::Status Start(const std::string& chart, ChildOptions options = {});

  XSession& session() { return session_; }

  // The box of `colour` in a capture taken now.
  korvo::Result<Box> BoxNow(Rgb colour);

  // Captures the window after each frame until the box of `colour` exists
  // and satisfies `holds`; returns that box. On failure the text names the
  // last box seen.
  korvo::Result<Box> WaitForBox(Rgb colour, const std::function<bool(const Box&)>& holds, Timeout timeout);

  // Captures the window after each frame until `holds` is true for the
  // capture; returns that capture.
  korvo::Result<Image> WaitForImage(const std::function<bool(const Image&)>& holds, const std::string& what,
                                    Timeout timeout);

  // Waits for the box of `colour` to have its centre within `tolerance`
  // pixels of (x, y) on both axes.
  korvo::Result<Box> WaitForCentre(Rgb colour, double x, double y, double tolerance, Timeout timeout);

  // Taps Q and waits for the run's end: "Exit OK" as the last line and exit
  // status 0. Returns everything the viewer printed.
  korvo::Result<std::string> Quit();

 private:
  XSession session_;
};

}  // namespace e2e
