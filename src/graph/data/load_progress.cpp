// Drawing and erasing the progress line with a carriage return and the
// terminal's erase-to-end-of-line sequence.
#include "graph/data/load_progress.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string_view>

#include "korvo/escape.h"

namespace graph {

namespace {

constexpr auto kRedrawEvery = std::chrono::milliseconds(100);
constexpr std::string_view kEraseLine = "\r\x1b[K";

// Writes all of text, or gives up on an error: the line is only a courtesy.
void WriteAll(int descriptor, std::string_view text) {
  while (!text.empty()) {
    ssize_t wrote = write(descriptor, text.data(), text.size());
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return;
    text.remove_prefix(static_cast<size_t>(wrote));
  }
}

}  // namespace

ProgressReader::ProgressReader(ByteReader& source, std::string name, uint64_t fileBytes, int terminal,
                               std::chrono::milliseconds after)
    : source_(source),
      name_(korvo::EscapeName(name)),
      fileBytes_(fileBytes),
      terminal_(isatty(terminal) ? terminal : -1),
      start_(std::chrono::steady_clock::now()),
      firstDraw_(start_ + after) {}

ProgressReader::~ProgressReader() {
  if (drawn_) WriteAll(terminal_, kEraseLine);
}

korvo::Result<size_t> ProgressReader::Read(char* buffer, size_t size) {
  korvo::Result<size_t> got = source_.Read(buffer, size);
  if (got) read_ += *got;
  if (terminal_ >= 0) {
    auto now = std::chrono::steady_clock::now();
    if (now >= firstDraw_ && (!drawn_ || now - lastDraw_ >= kRedrawEvery)) Draw(now);
  }
  return got;
}

void ProgressReader::Draw(std::chrono::steady_clock::time_point now) {
  double seconds = std::chrono::duration<double>(now - start_).count();
  double rate = seconds > 0 ? read_ / 1e6 / seconds : 0.0;
  char figures[64];
  // A pipe has no size to count against: the megabytes read stand instead.
  if (fileBytes_ > 0)
    std::snprintf(figures, sizeof figures, " %d%% %.0f MB/s", int(std::min<uint64_t>(read_ * 100 / fileBytes_, 100)), rate);
  else
    std::snprintf(figures, sizeof figures, " %.0f MB %.0f MB/s", read_ / 1e6, rate);
  WriteAll(terminal_, std::string("\r") + name_ + figures + "\x1b[K");
  drawn_ = true;
  lastDraw_ = now;
}

}  // namespace graph
