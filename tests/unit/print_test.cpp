// The line printer at the edges of its output, each case in a child process
// whose standard streams the case sets up: a device that refuses every
// write, a pipe whose reader has gone, and descriptors closed at start.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>

#include "korvo/print.h"

namespace {

struct Ended {
  int status;
  std::string out;  // what reached the standard output pipe, if it was one
  std::string err;
};

std::string ReadAll(int fd) {
  std::string text;
  char buffer[256];
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, size_t(n));
  close(fd);
  return text;
}

// Runs body in a child with standard output and error on pipes; before
// body, setup may change the child's streams. The child ends with the
// status body returns.
Ended RunChild(const std::function<void(int outwrite)>& setup, const std::function<int()>& body) {
  int out[2], err[2];
  if (pipe(out) != 0 || pipe(err) != 0) return {-1, "", "pipe failed"};
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], 1);
    dup2(err[1], 2);
    for (int fd : {out[0], out[1], err[0], err[1]}) close(fd);
    setup(1);
    _exit(body());
  }
  close(out[1]);
  close(err[1]);
  std::string outtext = ReadAll(out[0]);
  std::string errtext = ReadAll(err[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), outtext, errtext};
}

int PrintThreeLines() {
  korvo::Println("first", 1);
  korvo::Printf("%s %d\n", "second", 2);
  korvo::Println("Exit OK");
  return korvo::ExitStatus(0);
}

TEST(LinePrinter, WorkingOutputGetsEveryLineAndEndsWithTheGivenStatus) {
  Ended ended = RunChild([](int) {}, PrintThreeLines);
  EXPECT_EQ(ended.status, 0);
  EXPECT_EQ(ended.out, "first 1\nsecond 2\nExit OK\n");
  EXPECT_EQ(ended.err, "");
}

// Lines are put together in place up to a few hundred bytes and on the
// heap beyond: lines of every length around that edge come out whole.
TEST(LinePrinter, EveryKindOfOperandAndLinesOfAnyLengthComeOutWhole) {
  std::string expected;
  Ended ended = RunChild([](int) {}, [] {
    for (size_t length = 240; length < 270; ++length)
      korvo::Println("name", std::string(length, 'x'), 'c', true, 2.5f, -7, std::string_view("end"));
    return korvo::ExitStatus(0);
  });
  for (size_t length = 240; length < 270; ++length)
    expected += "name " + std::string(length, 'x') + " c true 2.5 -7 end\n";
  EXPECT_EQ(ended.status, 0);
  EXPECT_EQ(ended.out, expected);
}

TEST(LinePrinter, AFullDeviceIsSaidOnceAndTheStatusBecomesThree) {
  Ended ended = RunChild(
      [](int) {
        int full = open("/dev/full", O_WRONLY);
        dup2(full, 1);
      },
      PrintThreeLines);
  EXPECT_EQ(ended.status, 3);
  EXPECT_EQ(ended.err, "Cannot write to standard output: No space left on device\n");
}

// With SIGPIPE ignored (as some launchers leave it) a reader that has gone
// shows as EPIPE: no failure of ours, nothing said, status as given. With
// SIGPIPE as usual the signal ends the run, status 141.
TEST(LinePrinter, AReaderThatHasGoneIsNoWriteFailure) {
  auto readergone = [](bool ignore) {
    return [ignore](int) {
      if (ignore) signal(SIGPIPE, SIG_IGN);
      int gone[2];
      if (pipe(gone) != 0) _exit(99);
      close(gone[0]);
      dup2(gone[1], 1);
    };
  };
  Ended ignored = RunChild(readergone(true), PrintThreeLines);
  EXPECT_EQ(ignored.status, 0);
  EXPECT_EQ(ignored.err, "");
  Ended killed = RunChild(readergone(false), PrintThreeLines);
  EXPECT_EQ(killed.status, 141);
  EXPECT_EQ(killed.err, "");
}

// Closed descriptors get /dev/null; open ones are left as they are: the
// pipe on descriptor 2 still carries what is written to it.
TEST(LinePrinter, ClosedStandardDescriptorsGetDevNull) {
  Ended ended = RunChild(
      [](int) {
        close(0);
        close(1);
      },
      [] {
        korvo::OpenMissingStandardStreams();
        std::string seen;
        for (int fd : {0, 1}) {
          char target[64] = {};
          if (readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), target, sizeof target - 1) < 0) return 10;
          seen += std::to_string(fd) + "=" + target + " ";
        }
        seen += "\n";
        [[maybe_unused]] auto written = write(2, seen.data(), seen.size());
        return 0;
      });
  EXPECT_EQ(ended.status, 0);
  EXPECT_EQ(ended.err, "0=/dev/null 1=/dev/null \n");
}

}  // namespace
