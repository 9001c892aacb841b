// A program started as a child process for end-to-end runs: its standard
// output and standard error come back through pipes, its end is awaited
// with a deadline, and it is killed when its owner goes away, so no run
// outlives the test that started it.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "korvo/result.h"

namespace e2e {

using Timeout = std::chrono::milliseconds;

// How to start a child.
struct ChildOptions {
  std::string program{};              // path of the executable
  std::vector<std::string> args{};    // arguments after argv[0]
  std::optional<std::string> argv0{}; // argv[0] as the child sees it; `program` if absent
  std::string workdir{};              // working directory; empty keeps the current one
  // Changes to the inherited environment: a value sets the variable,
  // nullopt removes it (e.g. {"DISPLAY", std::nullopt}).
  std::map<std::string, std::optional<std::string>> env{};
  // A file standard output goes to instead of the pipe (e.g. "/dev/full").
  std::optional<std::string> stdout_file{};
  // Standard descriptors (0, 1, 2) left closed in the child, as some
  // launchers start programs; applied after stdout_file.
  std::vector<int> closed{};
};

class ChildProcess {
 public:
  ChildProcess() = default;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  // Kills the child if it still runs and reaps it.
  ~ChildProcess();

  // Starts the child with standard input from /dev/null. Fails if a child
  // was already started, or if the pipes or the process cannot be made.
  // A program that cannot be executed ends with status 127.
  korvo::Status Start(const ChildOptions& options);

  // The child's process id; 0 before Start.
  pid_t pid() const { return pid_; }

  // Waits until standard output holds a whole line equal to `line` after
  // the line matched by the previous wait (so repeated lines are met one by
  // one). Fails at the deadline or when output ends first; the error text
  // carries the output so far.
  korvo::Status WaitForLine(std::string_view line, Timeout timeout);

  // Like WaitForLine, with a predicate; returns the matched line.
  korvo::Result<std::string> WaitForLineMatching(const std::function<bool(std::string_view)>& match,
                                                 Timeout timeout);

  // Everything the child has written so far (standard output / error).
  std::string Output();
  std::string Errors();

  // True while the child has not ended.
  bool Running();

  // Waits for the child's end, reading its output to the end. Returns the
  // exit status, or 128 + the signal number if a signal ended it. Fails at
  // the deadline (the child is left running).
  korvo::Result<int> WaitExit(Timeout timeout);

  // Ends the child with SIGKILL and reaps it; does nothing if it has ended.
  void Kill();

  // Standard output and error so far, for failure messages.
  std::string Describe();

 private:
  // Reads whatever the pipes and the process hold, waiting at most
  // `wait_ms` for something to arrive (0: do not wait).
  void Pump(int wait_ms);
  void Reap(bool block);

  pid_t pid_ = 0;
  int out_fd_ = -1;
  int err_fd_ = -1;
  int pid_fd_ = -1;
  std::optional<int> status_;
  std::string out_;
  std::string err_;
  size_t matched_up_to_ = 0;  // offset in out_ after the last matched line
};

// Milliseconds left until `deadline`, never negative.
int MillisecondsLeft(std::chrono::steady_clock::time_point deadline);

// A field of /proc/<pid>/status in KiB, e.g. "VmRSS" or "VmHWM"; pid 0
// reads the calling process's own. -1 when it cannot be read.
long ProcessStatusKib(pid_t pid, std::string_view field);

// The processor time a process has used so far, all its threads, in user
// and system mode, from /proc/<pid>/stat (in clock ticks, 1/100 s on
// Linux), in seconds. It counts time on a core, not time waiting for one,
// so the machine's load moves it little. -1 when it cannot be read.
double ProcessCpuSeconds(pid_t pid);

}  // namespace e2e
