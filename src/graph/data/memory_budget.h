// The memory a CSV load may take for the values it reads. A source can be a
// pipe whose writer never stops; the budget makes the loader stop reading
// before the machine runs out of memory, and is where a test puts a limit
// or a failing allocation.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace graph {

class MemoryBudget {
 public:
  // A budget of limitBytes.
  explicit MemoryBudget(uint64_t limitBytes) : left_(limitBytes) {}
  virtual ~MemoryBudget() = default;

  // Half of what the system reports as available (MemAvailable in
  // /proc/meminfo) less 64 MiB, read now; under an address-space limit
  // (ulimit -v), at most half of what is left of it less 64 MiB. No limit
  // when neither can be read.
  static MemoryBudget Available();

  // Takes bytes from the budget: false, taking nothing, when fewer are left.
  // Loads that parse a file on several threads share one budget, so this
  // may be called from several threads at once.
  bool Take(uint64_t bytes);

  // Maps bytes of fresh read-write memory from the system, or nullptr when
  // the system refuses. Does not touch the budget; the caller takes first.
  // Safe on several threads at once.
  virtual void* Map(size_t bytes);

  // Returns a block of bytes that Map gave to the system. Safe on several
  // threads at once. Blocks of 2 MiB or more are trimmed to huge-page
  // bounds by their user, so Map must take those straight from the system.
  virtual void Unmap(void* start, size_t bytes);

  uint64_t left() const { return left_.load(); }

 private:
  std::atomic<uint64_t> left_;
};

}  // namespace graph
