// tarnel-screenshot: opens a chart in the viewer on the current X display,
// saves the window as a PNG once it has drawn a few frames, then presses Q
// and ends with the viewer's own exit status. `make run` uses it where
// there is no screen to look at.
#include <png.h>

#include <X11/keysym.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "korvo/print.h"
#include "x_session.h"

namespace {

using namespace std::chrono_literals;
using korvo::Println;

constexpr auto kStartTimeout = 60s;
constexpr auto kStepTimeout = 30s;
// Frames drawn before the picture is taken, so it is a settled one.
constexpr int kFramesBeforeCapture = 5;

static_assert(sizeof(e2e::Rgb) == 3, "PNG rows are written straight from the captured pixels");

korvo::Status WritePng(const e2e::Image& image, const std::string& path) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(image.width);
  png.height = static_cast<png_uint_32>(image.height);
  png.format = PNG_FORMAT_RGB;
  if (!png_image_write_to_file(&png, path.c_str(), 0, image.pixels.data(), image.width * 3, nullptr)) {
    std::string reason = png.message;
    png_image_free(&png);
    return korvo::Fail("Cannot write " + path + ": " + reason);
  }
  return {};
}

// Passes on what the viewer printed, so its messages are not lost.
void ForwardOutput(e2e::ChildProcess& viewer) {
  korvo::WriteOut(viewer.Output());
  std::string errors = viewer.Errors();
  if (!errors.empty()) std::fputs(errors.c_str(), stderr);
}

// Ends after a failure: with the viewer's status if it has ended by
// itself, else 1.
int Fail(e2e::XSession& session, const korvo::Error& error) {
  Println(error.text);
  bool ended = !session.viewer().Running();
  auto status = ended ? session.viewer().WaitExit(kStepTimeout) : korvo::Result<int>(1);
  return status ? *status : 1;
}

// Presses Q as a user would and waits for the viewer's end. The session
// releases the key when it goes.
korvo::Result<int> Quit(e2e::XSession& session) {
  if (auto pressed = session.PressKey(XK_q); !pressed) return std::unexpected(pressed.error());
  if (auto said = session.viewer().WaitForLine("Exit OK", kStepTimeout); !said) return std::unexpected(said.error());
  return session.viewer().WaitExit(kStepTimeout);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    Println("Usage: ", argc > 0 ? argv[0] : "", "<tarnel> <chart.json> <out.png>");
    return 1;
  }
  const std::string out_path = argv[3];
  e2e::XSession session;
  if (auto connected = session.Connect(); !connected) return Fail(session, connected.error());
  if (auto launched = session.Launch({.program = argv[1], .args = {argv[2]}}); !launched) {
    return Fail(session, launched.error());
  }
  auto started = session.WaitForWindow("Tarnel", kStartTimeout);
  if (started) started = session.WaitFrames(kFramesBeforeCapture, kStepTimeout);
  if (!started) {
    ForwardOutput(session.viewer());
    return Fail(session, started.error());
  }

  auto image = session.Capture();
  korvo::Status saved = image ? WritePng(*image, out_path) : korvo::Fail(image.error().text);
  auto status = Quit(session);
  ForwardOutput(session.viewer());
  if (saved) {
    Println("Screenshot saved to", out_path);
  } else {
    Println(saved.error().text);
  }
  if (!status) return Fail(session, status.error());
  return *status == 0 && !saved ? 1 : *status;
}
