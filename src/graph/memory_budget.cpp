// Reading what the system can spare, and mapping memory for column blocks.
#include "graph/memory_budget.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <limits>

namespace graph {

namespace {

constexpr uint64_t kNoLimit = std::numeric_limits<uint64_t>::max();
constexpr uint64_t kKeptForOthers = 64ull << 20;

// MemAvailable of /proc/meminfo in bytes; kNoLimit when it cannot be read.
uint64_t MemAvailableBytes() {
  int descriptor = open("/proc/meminfo", O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) return kNoLimit;
  char text[8192];
  ssize_t got = read(descriptor, text, sizeof text - 1);
  close(descriptor);
  if (got <= 0) return kNoLimit;
  text[got] = '\0';
  const char* field = std::strstr(text, "MemAvailable:");
  if (field == nullptr) return kNoLimit;
  char* end = nullptr;
  unsigned long long kib = std::strtoull(field + std::strlen("MemAvailable:"), &end, 10);
  if (end == field + std::strlen("MemAvailable:")) return kNoLimit;
  return uint64_t(kib) * 1024;
}

}  // namespace

MemoryBudget MemoryBudget::Available() {
  uint64_t available = MemAvailableBytes();
  if (available == kNoLimit) return MemoryBudget(kNoLimit);
  // Every loaded value is held twice for a moment: while its column is
  // copied into the list of its exact length, and when the graphics driver
  // takes its copy of the buffer (a software driver keeps it in memory).
  return MemoryBudget(available > kKeptForOthers ? (available - kKeptForOthers) / 2 : 0);
}

bool MemoryBudget::Take(uint64_t bytes) {
  if (bytes > left_) return false;
  left_ -= bytes;
  return true;
}

void* MemoryBudget::Map(size_t bytes) {
  void* start = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return start == MAP_FAILED ? nullptr : start;
}

}  // namespace graph
