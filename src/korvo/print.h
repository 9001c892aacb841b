// The line printer: every message of the system goes through here, one
// line at a time, written out at once (standard output is often a pipe,
// and nothing may wait in a buffer when the process ends or is killed).
#pragma once

#include <charconv>
#include <concepts>
#include <string>
#include <string_view>

namespace korvo {

// Writes text to standard output and flushes it.
void WriteOut(std::string_view text);

// printf-style formatting to standard output, flushed at once. Used by the
// few engine messages whose formats are fixed.
void Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));

namespace detail {
inline void AppendOperand(std::string& line, std::string_view text) { line += text; }
inline void AppendOperand(std::string& line, const char* text) { line += text; }
inline void AppendOperand(std::string& line, const std::string& text) { line += text; }
inline void AppendOperand(std::string& line, char c) { line += c; }
inline void AppendOperand(std::string& line, bool b) { line += b ? "true" : "false"; }
template <class T>
  requires(std::integral<T> || std::floating_point<T>)
void AppendOperand(std::string& line, T value) {
  char buffer[64];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  line.append(buffer, end);
}
}  // namespace detail

// Prints the operands separated by single blanks, then a newline, as one
// write. Integers print in decimal, floats in their shortest exact form.
template <class... Operands>
void Println(const Operands&... operands) {
  std::string line;
  bool first = true;
  ((line += first ? "" : " ", first = false, detail::AppendOperand(line, operands)), ...);
  line += '\n';
  WriteOut(line);
}

}  // namespace korvo
