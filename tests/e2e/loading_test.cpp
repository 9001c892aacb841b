// The window while the chart's CSV files load: a named pipe whose writer
// stalls keeps the loading going for as long as the test likes. Q and the
// close button must end the run at once with "Exit OK"; once the writer
// finishes, the chart appears as if it had been a file. The loading starts
// before the window, but what it says waits until the window stands.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "e2e_fixture.h"
#include "status_assert.h"

namespace {

using e2e::kStartTimeout;
using e2e::kStepTimeout;

// An X display that takes the viewer's connection and never answers it
// until Close, which hangs up: the viewer's start of the window system waits
// until then and fails as it does without a display.
class SilentDisplay {
 public:
  SilentDisplay() = default;
  SilentDisplay(const SilentDisplay&) = delete;
  SilentDisplay& operator=(const SilentDisplay&) = delete;
  ~SilentDisplay() { Close(); }

  // Listens on 127.0.0.1 at the port of the first free display number from
  // 100 on; false when none of a hundred is free.
  bool Listen() {
    for (number_ = 100; number_ < 200; ++number_) {
      listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      if (listener_ < 0) return false;
      sockaddr_in address{};
      address.sin_family = AF_INET;
      address.sin_port = htons(uint16_t(6000 + number_));
      address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && listen(listener_, 1) == 0)
        return true;
      close(listener_);
      listener_ = -1;
    }
    return false;
  }
  // What DISPLAY names it by.
  std::string Name() const { return "127.0.0.1:" + std::to_string(number_); }
  // Waits for a client's connection and keeps it open without a word.
  bool Accept(std::chrono::milliseconds timeout) {
    pollfd waiting{.fd = listener_, .events = POLLIN, .revents = 0};
    if (poll(&waiting, 1, int(timeout.count())) != 1) return false;
    client_ = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    return client_ >= 0;
  }
  void Close() {
    for (int* descriptor : {&client_, &listener_}) {
      if (*descriptor >= 0) close(*descriptor);
      *descriptor = -1;
    }
  }

 private:
  int number_ = 0;
  int listener_ = -1;
  int client_ = -1;
};

// One green scatter point per line of the pipe, squares 0.02 across.
constexpr char kChart[] = R"({
  "CSVSources": [{"Filename": "points.fifo", "ColumnNames": ["x", "y"]}],
  "ConstSources": [{"Name": "one", "Value": 1}, {"Name": "size", "Value": 0.02}],
  "Plots": [{"Name": "piped", "Style": "Scatter", "X": "x", "Y": "y", "S": "size", "G": "one"}]
})";

// A folder with the chart and its named pipe, held open for writing (and
// reading, so that opening it never waits) until Finish: the viewer reads
// what was written and then waits for more.
class StalledPipe : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/tarnel-loading-e2e-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    std::ofstream(dir_ + "/chart.json") << kChart;
    const std::string fifo = dir_ + "/points.fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    writer_ = open(fifo.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(writer_, 0);
  }
  void TearDown() override {
    Finish();
    std::filesystem::remove_all(dir_);
  }

  // Waits until the viewer holds the pipe open: from then on the test may
  // close its end without the written lines being lost with the pipe.
  void WaitForViewerToOpenThePipe(e2e::XSession& session) {
    const std::string fifo = dir_ + "/points.fifo";
    const std::string fds = "/proc/" + std::to_string(session.viewer().pid()) + "/fd";
    auto deadline = std::chrono::steady_clock::now() + kStepTimeout;
    for (;;) {
      std::error_code error;
      for (const auto& entry : std::filesystem::directory_iterator(fds, error)) {
        if (std::filesystem::read_symlink(entry.path(), error) == fifo) return;
      }
      ASSERT_TRUE(session.viewer().Running()) << session.viewer().Describe();
      ASSERT_GT(e2e::MillisecondsLeft(deadline), 0) << "the viewer did not open " << fifo;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }

  // Waits until the viewer has read everything written to the pipe.
  void WaitForThePipeToBeRead(e2e::XSession& session) {
    auto deadline = std::chrono::steady_clock::now() + kStepTimeout;
    for (;;) {
      int unread = 0;
      ASSERT_EQ(ioctl(writer_, FIONREAD, &unread), 0);
      if (unread == 0) return;
      ASSERT_TRUE(session.viewer().Running()) << session.viewer().Describe();
      ASSERT_GT(e2e::MillisecondsLeft(deadline), 0) << unread << " bytes of the pipe left unread";
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }

  void Write(const std::string& text) {
    ASSERT_EQ(write(writer_, text.data(), text.size()), ssize_t(text.size()));
  }
  // The pipe's end: the viewer reads to the end of what was written.
  void Finish() {
    if (writer_ >= 0) close(writer_);
    writer_ = -1;
  }

  // Starts the viewer on the chart and waits for its window, which stands
  // before the loading ends, and for the pipe to be open in it.
  void StartLoading(e2e::XSession& session) {
    ASSERT_TRUE(Ok(e2e::ConnectWhenServerAccepts(session)));
    ASSERT_TRUE(Ok(session.Launch({.program = TARNEL_BINARY, .args = {"chart.json"}, .workdir = dir_})));
    ASSERT_TRUE(Ok(session.WaitForWindow("Tarnel", kStartTimeout)));
    ASSERT_NO_FATAL_FAILURE(WaitForViewerToOpenThePipe(session));
  }

  std::string dir_;
  int writer_ = -1;
  e2e::XSession session_;
};

TEST_F(StalledPipe, QAndCloseEndTheRunAtOnceWhileTheDataLoads) {
  const struct {
    const char* what;
    std::function<korvo::Status(e2e::XSession&)> end;
  } cases[] = {
      {"Q tapped", [](e2e::XSession& session) { return session.TapKey(XK_q); }},
      {"close requested", [](e2e::XSession& session) { return session.RequestClose(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    e2e::XSession session;
    ASSERT_NO_FATAL_FAILURE(Write("0.5,0.5\n-0.5,"));
    ASSERT_NO_FATAL_FAILURE(StartLoading(session));
    ASSERT_TRUE(Ok(c.end(session)));
    ASSERT_TRUE(Ok(session.viewer().WaitForLine("Exit OK", kStepTimeout)));
    auto status = session.viewer().WaitExit(kStepTimeout);
    ASSERT_TRUE(Ok(status));
    EXPECT_EQ(*status, 0);
    EXPECT_EQ(session.viewer().Output(), "Exit OK\n");
  }
}

// Loading that ends after the window stood for a while gives the chart of
// all the lines, its messages before "Exit OK".
TEST_F(StalledPipe, TheChartAppearsWhenThePipeEnds) {
  ASSERT_NO_FATAL_FAILURE(Write("0.5,0.5\n"));
  ASSERT_NO_FATAL_FAILURE(StartLoading(session_));
  ASSERT_NO_FATAL_FAILURE(Write("-0.5,-0.25\nnot,0\n"));
  Finish();
  auto green = [](e2e::Rgb pixel) { return e2e::Near(pixel, e2e::Rgb{0, 255, 0}); };
  // Chart (0.5, 0.5) and (-0.5, -0.25) on a fresh 800 x 600 view.
  EXPECT_TRUE(Ok(session_.WaitForPixel(600, 150, green, kStepTimeout)));
  EXPECT_TRUE(Ok(session_.WaitForPixel(200, 375, green, kStepTimeout)));
  ASSERT_TRUE(Ok(session_.TapKey(XK_q)));
  ASSERT_TRUE(Ok(session_.viewer().WaitForLine("Exit OK", kStepTimeout)));
  auto status = session_.viewer().WaitExit(kStepTimeout);
  ASSERT_TRUE(Ok(status));
  EXPECT_EQ(*status, 0);
  EXPECT_EQ(session_.viewer().Output(), "Parse line 3 col 0 as float failed\nExit OK\n");
}

// R reads the files again beside the window: Q while a reload's pipe
// stalls ends the run at once, with "Exit OK" as its last line.
TEST_F(StalledPipe, QEndsTheRunAtOnceWhileAReloadLoads) {
  ASSERT_NO_FATAL_FAILURE(Write("0.5,0.5\n"));
  ASSERT_NO_FATAL_FAILURE(StartLoading(session_));
  Finish();
  auto green = [](e2e::Rgb pixel) { return e2e::Near(pixel, e2e::Rgb{0, 255, 0}); };
  ASSERT_TRUE(Ok(session_.WaitForPixel(600, 150, green, kStepTimeout)));
  writer_ = open((dir_ + "/points.fifo").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(writer_, 0);
  ASSERT_NO_FATAL_FAILURE(Write("-0.5,-0.25\n-0.5,"));
  ASSERT_TRUE(Ok(session_.TapKey(XK_r)));
  ASSERT_NO_FATAL_FAILURE(WaitForViewerToOpenThePipe(session_));
  ASSERT_TRUE(Ok(session_.TapKey(XK_q)));
  ASSERT_TRUE(Ok(session_.viewer().WaitForLine("Exit OK", kStepTimeout)));
  auto status = session_.viewer().WaitExit(kStepTimeout);
  ASSERT_TRUE(Ok(status));
  EXPECT_EQ(*status, 0);
  EXPECT_EQ(session_.viewer().Output(), "Exit OK\n");
}

// The data is read from the start of the run, while the window system
// starts, and what the loader says waits until the window stands: with a
// display that stalls and then hangs up, the pipe's bad line has been read
// (its message is due) before the run fails, and the failure line is all
// the run prints.
TEST_F(StalledPipe, ReadWhileTheDisplayStartsAndSilentWhenItFails) {
  SilentDisplay display;
  ASSERT_TRUE(display.Listen()) << "no free display number";
  ASSERT_NO_FATAL_FAILURE(Write("bad,0\n"));
  e2e::XSession session;
  ASSERT_TRUE(Ok(session.Launch({.program = TARNEL_BINARY,
                                 .args = {"chart.json"},
                                 .workdir = dir_,
                                 .env = {{"DISPLAY", display.Name()}}})));
  ASSERT_TRUE(display.Accept(kStartTimeout)) << session.viewer().Describe();
  ASSERT_NO_FATAL_FAILURE(WaitForViewerToOpenThePipe(session));
  ASSERT_NO_FATAL_FAILURE(WaitForThePipeToBeRead(session));
  display.Close();
  auto status = session.viewer().WaitExit(kStepTimeout);
  ASSERT_TRUE(Ok(status));
  EXPECT_EQ(*status, 1);
  EXPECT_EQ(session.viewer().Output(), "Cannot start GLFW: X11: Failed to open display " + display.Name() + "\n");
}

}  // namespace
