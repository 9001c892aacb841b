// The child process of an end-to-end run: fork and exec with pipes, output
// collection and deadlines. The child's end is watched through a pidfd, so
// every wait is for an event (output or exit), never a timed guess.
#include "child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

// POSIX has programs declare this themselves; the entries are "NAME=value" strings ending with a
// null pointer.
extern char** environ;

namespace e2e {

namespace {

using Clock = std::chrono::steady_clock;

// The inherited environment with the options' changes applied.
std::vector<std::string> ChildEnvironment(const std::map<std::string, std::optional<std::string>>& changes) {
  std::vector<std::string> result;
  for (char** entry = environ; *entry; ++entry) {
    std::string_view text(*entry);
    std::string name(text.substr(0, text.find('=')));
    // A name found in changes is left out here whether it is to be set or removed; the second loop
    // adds back those with a value. So a variable that is set appears once, with its new value,
    // and one mapped to nullopt is gone.
    if (!changes.contains(name)) result.emplace_back(text);
  }
  for (const auto& [name, value] : changes) {
    if (value) result.push_back(name + "=" + *value);
  }
  return result;
}

// The pointers lead into the strings themselves, so texts must outlive the result and stay
// unchanged while it is used. The closing null pointer is the end mark execve requires of argv and
// envp.
std::vector<char*> PointersOf(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (auto& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Reads what is available from a non-blocking descriptor; closes it and
// sets it to -1 at the end of the stream.
void Drain(int& fd, std::string& into) {
  char buffer[4096];
  for (;;) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n > 0) {
      into.append(buffer, static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // The pipe is empty but a writer still holds it, so the descriptor stays open for the next
    // call. End of stream and other read errors both fall through to the close below.
    if (n < 0 && errno == EAGAIN) return;
    close(fd);
    fd = -1;
    return;
  }
}

}  // namespace

int MillisecondsLeft(Clock::time_point deadline) {
  // The cast drops fractions: with 0.9 ms left the result is 0, so a poll returns at once and the
  // caller's loop comes round again until the deadline has passed.
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

ChildProcess::~ChildProcess() {
  Kill();
  for (int fd : {out_fd_, err_fd_, pid_fd_}) {
    if (fd >= 0) close(fd);
  }
}

korvo::Status ChildProcess::Start(const ChildOptions& options) {
  // pid_ keeps its value after the child ends, so one object starts at most one child.
  if (pid_ != 0) return korvo::Fail("a child was already started");
  int out[2], err[2];
  // Close-on-exec makes the original pipe descriptors vanish at execve, while the copies dup2 puts
  // on 1 and 2 do not carry the flag and stay open. A stray write end in the new program would
  // hold back the end of the stream.
  if (pipe2(out, O_CLOEXEC) != 0) return korvo::Fail(std::string("pipe: ") + std::strerror(errno));
  if (pipe2(err, O_CLOEXEC) != 0) {
    close(out[0]);
    close(out[1]);
    return korvo::Fail(std::string("pipe: ") + std::strerror(errno));
  }

  // The argument and environment arrays are built before fork because allocating memory is not
  // async-signal-safe; the child only uses its copy of them.
  std::vector<std::string> argv_texts{options.argv0.value_or(options.program)};
  argv_texts.insert(argv_texts.end(), options.args.begin(), options.args.end());
  std::vector<std::string> env_texts = ChildEnvironment(options.env);
  std::vector<char*> argv = PointersOf(argv_texts);
  std::vector<char*> envp = PointersOf(env_texts);
  pid_t parent = getpid();

  pid_t pid = fork();
  if (pid < 0) {
    // Saved first because close may overwrite errno.
    const int error = errno;
    for (int descriptor : {out[0], out[1], err[0], err[1]}) close(descriptor);
    return korvo::Fail(std::string("fork: ") + std::strerror(error));
  }
  if (pid == 0) {
    // Only async-signal-safe calls from here to exec. The child dies with
    // the test process, even when that one is killed by a timeout.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // If the parent died before prctl took effect, no death signal would ever come; the child has
    // then been given another parent, which this comparison detects.
    if (getppid() != parent) _exit(127);
    int null_fd = open("/dev/null", O_RDONLY);
    if (null_fd >= 0) dup2(null_fd, 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    // The file takes the place of the pipe on descriptor 1, so the parent soon sees standard
    // output end with nothing in it. There is no O_CREAT, so the file must exist, and a relative
    // path counts from the directory before chdir.
    if (options.stdout_file) {
      int file_fd = open(options.stdout_file->c_str(), O_WRONLY | O_CLOEXEC);
      if (file_fd < 0 || dup2(file_fd, 1) < 0) _exit(127);
    }
    for (int descriptor : options.closed) close(descriptor);
    if (!options.workdir.empty() && chdir(options.workdir.c_str()) != 0) _exit(127);
    // A relative program path is resolved after chdir, so it counts from workdir.
    execve(options.program.c_str(), argv.data(), envp.data());
    // Reached only when execve failed. _exit skips the exit handlers and stdio buffers copied from
    // the test process, which exit would run and flush a second time.
    _exit(127);
  }

  pid_ = pid;
  // The parent must give up its write ends, or read would never report the end of the stream, even
  // after the child is gone.
  close(out[1]);
  close(err[1]);
  out_fd_ = out[0];
  err_fd_ = err[0];
  // Drain reads until EAGAIN; on a blocking descriptor it would hang once the pipe is empty.
  fcntl(out_fd_, F_SETFL, O_NONBLOCK);
  fcntl(err_fd_, F_SETFL, O_NONBLOCK);
  pid_fd_ = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
  // The child is already running and recorded in pid_ here, so the destructor still kills and
  // reaps it after this failure.
  if (pid_fd_ < 0) return korvo::Fail(std::string("pidfd_open: ") + std::strerror(errno));
  return {};
}

void ChildProcess::Pump(int wait_ms) {
  pollfd fds[3];
  nfds_t count = 0;
  // The pidfd is left out once the status is known: it stays readable after the exit, so poll
  // would return at once each time and the callers' loops would spin.
  for (int fd : {out_fd_, err_fd_, status_ ? -1 : pid_fd_}) {
    if (fd >= 0) fds[count++] = {fd, POLLIN, 0};
  }
  if (count == 0) return;
  // A timeout and an interrupted poll both just return; the waiting callers check their own
  // deadline and call again.
  if (poll(fds, count, wait_ms) <= 0) return;
  if (out_fd_ >= 0) Drain(out_fd_, out_);
  if (err_fd_ >= 0) Drain(err_fd_, err_);
  // Output alone may have woken the poll, so this must not block on a child that is still running.
  Reap(false);
}

void ChildProcess::Reap(bool block) {
  if (pid_ == 0 || status_) return;
  int status = 0;
  pid_t done;
  do {
    done = waitpid(pid_, &status, block ? 0 : WNOHANG);
  } while (done < 0 && errno == EINTR);
  if (done != pid_) return;
  // Setting status_ also stops later waitpid and kill calls, which matters because the system may
  // reuse a reaped pid. A child ended by SIGKILL (9) gives 128 + 9 = 137.
  status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

korvo::Status ChildProcess::WaitForLine(std::string_view line, Timeout timeout) {
  auto found = WaitForLineMatching([line](std::string_view text) { return text == line; }, timeout);
  if (!found) return korvo::Fail("no line \"" + std::string(line) + "\": " + found.error().text);
  return {};
}

korvo::Result<std::string> ChildProcess::WaitForLineMatching(const std::function<bool(std::string_view)>& match,
                                                             Timeout timeout) {
  if (pid_ == 0) return korvo::Fail("no child was started");
  auto deadline = Clock::now() + timeout;
  // The search starts after the last match, and only a match moves that offset. With output
  // "a\nb\n", waiting for "b" sets it to 4, so "a" is not met again; a failed wait leaves it
  // alone, and the next one sees the same lines. Text without its newline is not tried yet.
  size_t searched = matched_up_to_;
  for (;;) {
    for (size_t end; (end = out_.find('\n', searched)) != std::string::npos; searched = end + 1) {
      std::string_view text(out_.data() + searched, end - searched);
      if (match(text)) {
        matched_up_to_ = end + 1;
        return std::string(text);
      }
    }
    // Tested after the search, so lines that arrived together with the end of the stream are still
    // matched.
    if (out_fd_ < 0) return korvo::Fail("standard output ended first; " + Describe());
    if (Clock::now() >= deadline) {
      return korvo::Fail("deadline of " + std::to_string(timeout.count()) + " ms passed; " + Describe());
    }
    Pump(MillisecondsLeft(deadline));
  }
}

std::string ChildProcess::Output() {
  Pump(0);
  return out_;
}

std::string ChildProcess::Errors() {
  Pump(0);
  return err_;
}

bool ChildProcess::Running() {
  Pump(0);
  // Pump reaps only when poll reports something; this call also covers a child for which no pidfd
  // could be opened.
  Reap(false);
  return pid_ != 0 && !status_;
}

korvo::Result<int> ChildProcess::WaitExit(Timeout timeout) {
  if (pid_ == 0) return korvo::Fail("no child was started");
  // Done means the status is known and both streams have ended, so a descendant that keeps a pipe
  // open holds this up to the deadline even after the child itself has exited.
  auto deadline = Clock::now() + timeout;
  // Output is read to its end first: a child blocked on a full pipe would
  // never end otherwise.
  while (!status_ || out_fd_ >= 0 || err_fd_ >= 0) {
    if (Clock::now() >= deadline) {
      return korvo::Fail("still running after " + std::to_string(timeout.count()) + " ms; " + Describe());
    }
    Pump(MillisecondsLeft(deadline));
  }
  return *status_;
}

void ChildProcess::Kill() {
  if (pid_ == 0 || status_) return;
  kill(pid_, SIGKILL);
  // Blocking is fine here, as SIGKILL can be neither caught nor ignored.
  Reap(true);
}

std::string ChildProcess::Describe() {
  Pump(0);
  std::string text = "standard output: [" + out_ + "] standard error: [" + err_ + "]";
  if (status_) text += " exit status " + std::to_string(*status_);
  return text;
}

long ProcessStatusKib(pid_t pid, std::string_view field) {
  std::ifstream status(pid == 0 ? std::string("/proc/self/status") : "/proc/" + std::to_string(pid) + "/status");
  const std::string key = std::string(field) + ":";
  std::string line;
  while (std::getline(status, line)) {
    // The key must stand at the start of the line, and its colon keeps a shorter name from
    // matching a longer one. From "VmRSS:   1234 kB" the extraction skips the blanks and stops
    // before the unit, giving 1234.
    if (line.rfind(key, 0) != 0) continue;
    std::istringstream values(line.substr(key.size()));
    long kib = -1;
    values >> kib;
    return kib;
  }
  return -1;
}

double ProcessCpuSeconds(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  // The command name in parentheses may hold blanks; fields count from
  // after its closing parenthesis: state is field 3, utime 14, stime 15.
  size_t close = text.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream fields(text.substr(close + 1));
  std::string field;
  long utime = -1, stime = -1;
  // If the text ends early, utime or stime keeps its -1 and the function returns -1.
  for (int number = 3; number <= 15 && fields >> field; ++number) {
    if (number == 14) utime = std::stol(field);
    if (number == 15) stime = std::stol(field);
  }
  if (utime < 0 || stime < 0) return -1;
  // With 100 ticks a second, 250 user and 50 system ticks give 3.0 seconds.
  return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

}  // namespace e2e
