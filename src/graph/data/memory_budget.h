// The memory a CSV load may take for the values it reads. A source can be a
// pipe whose writer never stops; the budget makes the loader stop reading
// before the machine runs out of memory, and is where a test puts a limit
// or a failing allocation.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace graph {

// What the system says about memory, asked through functions so that a
// test can stand in for the system.
struct MemorySources {
  // The text of a file such as /proc/meminfo, or nothing when it cannot be
  // read.
  std::function<std::optional<std::string>(const std::string& path)> readFile;
  // The soft address-space limit (RLIMIT_AS, ulimit -v) in bytes, or
  // nothing without one.
  std::function<std::optional<uint64_t>()> addressSpaceLimit;

  // The running process's own files and limit.
  static MemorySources System();
};

// What the viewer keeps for itself beyond the values: its code, the
// graphics driver, the off-screen framebuffer, thread stacks and each
// frame's buffers. In memory (about 180 MiB with a software driver) and in
// address space, where the driver's libraries and every thread's stack
// count whole.
inline constexpr uint64_t kViewerMemoryBytes = 256ull << 20;
inline constexpr uint64_t kViewerAddressSpaceBytes = 512ull << 20;

// The bytes the values may take, held twice: the least of what the system
// reports as available (MemAvailable in /proc/meminfo) and the room left in
// the process's control groups (cgroup v2 memory.max less memory.current,
// v1 memory.limit_in_bytes less memory.usage_in_bytes, over its group and
// the groups above it), each less kViewerMemoryBytes, and of what its
// address-space limit leaves (the limit less VmSize in /proc/self/status)
// less kViewerAddressSpaceBytes; 0 when one of them is smaller than its
// reserve. Nothing when none of them can be read.
std::optional<uint64_t> MemoryRoom(const MemorySources& sources);

// The values' share of room (MemoryRoom): half, since each value is held
// twice for a moment (while its column is made into its list, and when the
// graphics driver takes its copy, which a software driver keeps in system
// memory). No limit without a room.
uint64_t ValuesBudget(std::optional<uint64_t> room);

// What the viewer needs to start at all, beyond any values: its code, the
// graphics driver, the off-screen framebuffer, its threads and a first
// frame. A software driver on two cores starts in about 750 MiB of address
// space and 250 MiB of memory; the rest is room for more cores' threads.
inline constexpr uint64_t kStartAddressSpaceBytes = 1024ull << 20;
inline constexpr uint64_t kStartGroupRoomBytes = 384ull << 20;

// Why the viewer cannot start under the process's limits, or nothing when
// it can: "the address-space limit (ulimit -v) of <n> MiB is below the
// 1024 MiB the viewer needs" or "the control group leaves <n> MiB of
// memory, below the 384 MiB the viewer needs".
std::optional<std::string> StartShortfall(const MemorySources& sources);

class MemoryBudget {
 public:
  // A budget of limitBytes.
  explicit MemoryBudget(uint64_t limitBytes) : left_(limitBytes) {}
  virtual ~MemoryBudget() = default;

  // ValuesBudget(MemoryRoom(sources)), read now.
  static MemoryBudget Available(const MemorySources& sources = MemorySources::System());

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
