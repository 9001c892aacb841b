// The benchmark process's own resident memory, for benchmarks that load
// something in-process and report what the load took.
#pragma once

#include <cstddef>
#include <fstream>
#include <string>

// A size line of /proc/self/status ("VmRSS:" now, "VmHWM:" the peak since
// the last ResetPeak), in bytes; 0 when the line is missing.
inline size_t StatusBytes(const char* key) {
  std::ifstream status("/proc/self/status");
  std::string word;
  while (status >> word)
    if (word == key) {
      size_t kilobytes = 0;
      status >> kilobytes;
      return kilobytes * 1024;
    }
  return 0;
}

// Starts a new peak (VmHWM) from the present resident size.
inline void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }
