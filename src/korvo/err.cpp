// The GL error reporter and its one counter.
#include "korvo/err.h"

#include <execinfo.h>
#include <unistd.h>

#include <cstdlib>

#include "korvo/gl.h"
#include "korvo/print.h"

namespace korvo {

namespace {

// The count of reported GL errors; the third one ends the run.
int numerrs = 0;

void PrintCallStack() {
  void* frames[64];
  int depth = backtrace(frames, 64);
  backtrace_symbols_fd(frames, depth, STDERR_FILENO);
}

}  // namespace

std::string_view err2str(unsigned code) {
  switch (code) {
    case GL_INVALID_ENUM: return "invalid enum";
    case GL_INVALID_VALUE: return "invalid value";
    case GL_INVALID_OPERATION: return "invalid operation";
    default: return "???";
  }
}

void DumpErr() {
  GLenum code = glGetError();
  if (code == GL_NO_ERROR) return;
  Println("OpenGL error", code, "(", err2str(code), ")");
  PrintCallStack();
  ++numerrs;
  if (numerrs > 2) {
    static constexpr char message[] = "too many errors\n";
    [[maybe_unused]] auto written = write(STDERR_FILENO, message, sizeof message - 1);
    PrintCallStack();
    std::_Exit(2);
  }
}

int ReportedGlErrors() { return numerrs; }

}  // namespace korvo
