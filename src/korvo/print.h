// The line printer: every message of the system goes through here, one
// line at a time, written out at once (standard output is often a pipe,
// and nothing may wait in a buffer when the process ends or is killed).
#pragma once

#include <charconv>
#include <concepts>
#include <cstring>
#include <string>
#include <string_view>

namespace korvo {

// The exit status of a run whose standard output could not be written.
inline constexpr int kWriteFailedStatus = 3;

// Writes text to standard output and flushes it, in one piece even when
// several threads print. The first write that fails, for any reason but a
// reader that has gone, prints "Cannot write to standard output: <reason>"
// on standard error; later failures stay quiet.
void WriteOut(std::string_view text);

// printf-style formatting to standard output, flushed at once, failures
// handled as WriteOut does. Used by the few engine messages whose formats
// are fixed.
void Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Opens /dev/null on each of the descriptors 0, 1 and 2 that is closed, so
// that no file or connection opened later takes the place of standard
// output and receives the messages. Call first thing in main.
void OpenMissingStandardStreams();

// status, or kWriteFailedStatus once a write to standard output has failed
// (see WriteOut). For the end of a run that reached its end normally.
int ExitStatus(int status);

namespace detail {
// A line being put together: in place while it is short, as nearly every
// message is, so that a file printing a message per field does not pay an
// allocation per message.
class LineText {
 public:
  void Append(std::string_view text) {
    if (long_.empty() && size_ + text.size() <= sizeof short_) {
      if (!text.empty()) std::memcpy(short_ + size_, text.data(), text.size());
      size_ += text.size();
      return;
    }
    if (long_.empty()) long_.assign(short_, size_);
    long_ += text;
  }
  std::string_view View() const { return long_.empty() ? std::string_view(short_, size_) : std::string_view(long_); }

 private:
  char short_[256];
  size_t size_ = 0;
  std::string long_;  // the whole line once it outgrows short_
};

inline void AppendOperand(LineText& line, std::string_view text) { line.Append(text); }
inline void AppendOperand(LineText& line, const char* text) { line.Append(text); }
inline void AppendOperand(LineText& line, char c) { line.Append({&c, 1}); }
inline void AppendOperand(LineText& line, bool b) { line.Append(b ? "true" : "false"); }
template <class T>
  requires(std::integral<T> || std::floating_point<T>)
void AppendOperand(LineText& line, T value) {
  char buffer[64];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  line.Append({buffer, end});
}
}  // namespace detail

// Prints the operands separated by single blanks, then a newline, as one
// write. Integers print in decimal, floats in their shortest exact form.
template <class... Operands>
void Println(const Operands&... operands) {
  detail::LineText line;
  bool first = true;
  ((line.Append(first ? "" : " "), first = false, detail::AppendOperand(line, operands)), ...);
  line.Append("\n");
  WriteOut(line.View());
}

}  // namespace korvo
