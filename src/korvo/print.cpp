// The line printer's output side, and the guard of the standard streams.
#include "korvo/print.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

namespace korvo {

namespace {

// Says on standard error that standard output failed, the first time it
// does: the stream's own error indicator remembers the failure, so a write
// that finds it set already stays quiet. A reader that has gone (EPIPE,
// seen only when SIGPIPE is ignored) is no failure of ours: the indicator
// is cleared and nothing is said, as the signal would have ended the run
// without a word. Runs with stdout locked.
void ReportFirstWriteFailure(bool failedbefore, int error) {
  if (failedbefore || !std::ferror(stdout)) return;
  if (error == EPIPE) {
    std::clearerr(stdout);
    return;
  }
  std::string message = std::string("Cannot write to standard output: ") + std::strerror(error) + "\n";
  [[maybe_unused]] auto written = write(STDERR_FILENO, message.data(), message.size());
}

}  // namespace

void WriteOut(std::string_view text) {
  flockfile(stdout);
  const bool failedbefore = std::ferror(stdout);
  errno = 0;
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
  ReportFirstWriteFailure(failedbefore, errno);
  funlockfile(stdout);
}

void Printf(const char* format, ...) {
  flockfile(stdout);
  const bool failedbefore = std::ferror(stdout);
  errno = 0;
  va_list args;
  va_start(args, format);
  std::vfprintf(stdout, format, args);
  va_end(args);
  std::fflush(stdout);
  ReportFirstWriteFailure(failedbefore, errno);
  funlockfile(stdout);
}

void OpenMissingStandardStreams() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // open takes the lowest free descriptor, which is fd: those below it
    // are open by now.
    if (open("/dev/null", O_RDWR) != fd) return;
  }
}

int ExitStatus(int status) { return std::ferror(stdout) ? kWriteFailedStatus : status; }

}  // namespace korvo
