// Reading what the system can spare, and mapping memory for column blocks.
#include "graph/data/memory_budget.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace graph {

namespace {

constexpr uint64_t kNoLimit = std::numeric_limits<uint64_t>::max();
constexpr uint64_t kKeptForOthers = 64ull << 20;

// A field of a /proc file given in kB ("MemAvailable:", "VmSize:"), in
// bytes; kNoLimit when it cannot be read.
uint64_t ProcBytes(const char* path, const char* field) {
  int descriptor = open(path, O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) return kNoLimit;
  char text[8192];
  ssize_t got = read(descriptor, text, sizeof text - 1);
  close(descriptor);
  if (got <= 0) return kNoLimit;
  text[got] = '\0';
  const char* found = std::strstr(text, field);
  if (found == nullptr) return kNoLimit;
  const char* digits = found + std::strlen(field);
  char* end = nullptr;
  unsigned long long kib = std::strtoull(digits, &end, 10);
  if (end == digits) return kNoLimit;
  return uint64_t(kib) * 1024;
}

// What the process may still map under its address-space limit (ulimit -v);
// kNoLimit without one.
uint64_t AddressSpaceLeft() {
  rlimit limit{};
  if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return kNoLimit;
  uint64_t used = ProcBytes("/proc/self/status", "VmSize:");
  if (used == kNoLimit) return kNoLimit;
  return limit.rlim_cur > used ? limit.rlim_cur - used : 0;
}

}  // namespace

MemoryBudget MemoryBudget::Available() {
  uint64_t available = std::min(ProcBytes("/proc/meminfo", "MemAvailable:"), AddressSpaceLeft());
  if (available == kNoLimit) return MemoryBudget(kNoLimit);
  // Every loaded value is held twice for a moment: while its column is
  // copied into the list of its exact length, and when the graphics driver
  // takes its copy of the buffer (a software driver keeps it in memory).
  return MemoryBudget(available > kKeptForOthers ? (available - kKeptForOthers) / 2 : 0);
}

bool MemoryBudget::Take(uint64_t bytes) {
  uint64_t left = left_.load();
  do {
    if (bytes > left) return false;
  } while (!left_.compare_exchange_weak(left, left - bytes));
  return true;
}

void* MemoryBudget::Map(size_t bytes) {
  void* start = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return start == MAP_FAILED ? nullptr : start;
}

void MemoryBudget::Unmap(void* start, size_t bytes) { munmap(start, bytes); }

}  // namespace graph
