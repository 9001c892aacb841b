// The memory budget's arithmetic: the least room of MemAvailable, the
// control groups (v2 and v1, the process's group and those above it) and
// the address-space limit, each less the viewer's reserve for it, and the
// half left to the values; and when the limits leave too little to start. The system's
// files and limit are stood in for, so each case says what it reads.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>

#include "graph/data/memory_budget.h"

namespace {

// The unsigned 64-bit literal keeps products such as 1500 * kMiB in uint64_t, the type the limits
// and rooms are held in.
constexpr uint64_t kMiB = 1ull << 20;
// The budget expected when no room is known. The budget test also prints it in place of an empty
// room when a case fails.
constexpr uint64_t kNoLimit = std::numeric_limits<uint64_t>::max();

// Files by path; a path not listed cannot be read.
using Files = std::map<std::string, std::string>;

// The reader captures its own copy of the map, so the returned sources stay usable after a
// temporary passed as files is gone. Leaving out the second argument means the process has no
// address-space limit.
graph::MemorySources Sources(const Files& files, std::optional<uint64_t> addressSpaceLimit = std::nullopt) {
  return {.readFile = [files](const std::string& path) -> std::optional<std::string> {
            auto found = files.find(path);
            // An unlisted path gives nothing rather than an empty string, which is how the cases
            // with an unreadable usage or size are made.
            if (found == files.end()) return std::nullopt;
            return found->second;
          },
          .addressSpaceLimit = [addressSpaceLimit] { return addressSpaceLimit; }};
}

// The amount is written in units of 1024 bytes, so 2048 MiB becomes 2097152 kB. The lines around
// MemAvailable hold other amounts, so a parser that took the wrong one would give a different
// room.
std::string MemInfo(uint64_t availableMiB) {
  return "MemTotal:       25165824 kB\nMemFree:         1000000 kB\nMemAvailable:   " +
         std::to_string(availableMiB * 1024) + " kB\nBuffers:           12345 kB\n";
}

// VmPeak is far above every limit used here, so reading it instead of VmSize would leave no room
// and fail the case that expects 1200 MiB less the reserve.
std::string Status(uint64_t vmSizeMiB) {
  return "Name:\ttarnel\nVmPeak:\t 9999999 kB\nVmSize:\t  " + std::to_string(vmSizeMiB * 1024) + " kB\n";
}

// Control group files hold a plain decimal count of bytes and a newline: Bytes(1024) is
// "1073741824\n".
std::string Bytes(uint64_t mib) { return std::to_string(mib * kMiB) + "\n"; }

struct RoomCase {
  const char* what;
  Files files;
  // In bytes, unlike roomMiB below; nothing means no limit is set.
  std::optional<uint64_t> addressSpaceLimit;
  std::optional<uint64_t> roomMiB;  // nothing: no limit known; else after the reserve
};

// The viewer's reserves: 256 MiB of memory, 512 MiB of address space.
constexpr uint64_t kMem = graph::kViewerMemoryBytes / kMiB;
// The expected rooms are unsigned differences, so a case may subtract a reserve only from a number
// at least as large, or the expectation wraps around. Cases whose room is used up write 0 instead.
constexpr uint64_t kSpace = graph::kViewerAddressSpaceBytes / kMiB;

// Each source has its own reserve taken off before the least is picked. In the last case memory
// gives 4096 - 256 = 3840 MiB, the group 2100 - 1000 - 256 = 844 and the address space 1400 - 200
// - 512 = 688, so 688 is expected. A limit whose usage can't be read is left out, while usage
// beyond a limit counts as no room.
TEST(MemoryBudget, RoomIsTheLeastOfWhatTheSystemReports) {
  const RoomCase cases[] = {
      {"MemAvailable alone", {{"/proc/meminfo", MemInfo(2048)}}, std::nullopt, 2048 - kMem},
      {"nothing readable", {}, std::nullopt, std::nullopt},
      {"MemAvailable missing from meminfo", {{"/proc/meminfo", "MemTotal: 1 kB\n"}}, std::nullopt, std::nullopt},
      {"cgroup v2 limit below MemAvailable",
       {{"/proc/meminfo", MemInfo(8192)},
        {"/proc/self/cgroup", "0::/box\n"},
        {"/sys/fs/cgroup/box/memory.max", Bytes(1024)},
        {"/sys/fs/cgroup/box/memory.current", Bytes(256)}},
       std::nullopt,
       768 - kMem},
      {"cgroup v2 without a limit",
       {{"/proc/meminfo", MemInfo(2048)},
        {"/proc/self/cgroup", "0::/box\n"},
        {"/sys/fs/cgroup/box/memory.max", "max\n"},
        {"/sys/fs/cgroup/box/memory.current", Bytes(256)}},
       std::nullopt,
       2048 - kMem},
      {"cgroup v2 limit on the group above",
       {{"/proc/self/cgroup", "0::/outer/inner\n"},
        {"/sys/fs/cgroup/outer/inner/memory.max", "max\n"},
        {"/sys/fs/cgroup/outer/inner/memory.current", Bytes(100)},
        {"/sys/fs/cgroup/outer/memory.max", Bytes(900)},
        {"/sys/fs/cgroup/outer/memory.current", Bytes(300)}},
       std::nullopt,
       600 - kMem},
      {"cgroup v2 usage beyond its limit",
       {{"/proc/meminfo", MemInfo(2048)},
        {"/proc/self/cgroup", "0::/box\n"},
        {"/sys/fs/cgroup/box/memory.max", Bytes(512)},
        {"/sys/fs/cgroup/box/memory.current", Bytes(600)}},
       std::nullopt,
       0},
      {"cgroup v2 limit without a readable usage",
       {{"/proc/meminfo", MemInfo(2048)},
        {"/proc/self/cgroup", "0::/box\n"},
        {"/sys/fs/cgroup/box/memory.max", Bytes(512)}},
       std::nullopt,
       2048 - kMem},
      {"cgroup v1 memory among other controllers",
       {{"/proc/meminfo", MemInfo(8192)},
        {"/proc/self/cgroup", "5:cpu,cpuacct:/\n4:memory,hugetlb:/jobs/one\n0::/\n"},
        {"/sys/fs/cgroup/memory/jobs/one/memory.limit_in_bytes", Bytes(1024)},
        {"/sys/fs/cgroup/memory/jobs/one/memory.usage_in_bytes", Bytes(512)},
        {"/sys/fs/cgroup/memory/memory.limit_in_bytes", "9223372036854771712\n"},
        {"/sys/fs/cgroup/memory/memory.usage_in_bytes", Bytes(4000)}},
       std::nullopt,
       512 - kMem},
      {"cgroup v1 without a limit",
       {{"/proc/meminfo", MemInfo(2048)},
        {"/proc/self/cgroup", "4:memory:/jobs/one\n"},
        {"/sys/fs/cgroup/memory/jobs/one/memory.limit_in_bytes", "9223372036854771712\n"},
        {"/sys/fs/cgroup/memory/jobs/one/memory.usage_in_bytes", Bytes(512)}},
       std::nullopt,
       2048 - kMem},
      {"a controller named like memory is not it",
       {{"/proc/meminfo", MemInfo(2048)},
        {"/proc/self/cgroup", "4:memory_extra:/box\n"},
        {"/sys/fs/cgroup/memory/box/memory.limit_in_bytes", Bytes(100)},
        {"/sys/fs/cgroup/memory/box/memory.usage_in_bytes", Bytes(0)}},
       std::nullopt,
       2048 - kMem},
      {"address-space limit less what is mapped",
       {{"/proc/meminfo", MemInfo(8192)}, {"/proc/self/status", Status(300)}},
       1500 * kMiB,
       1200 - kSpace},
      {"address space mapped beyond the limit",
       {{"/proc/meminfo", MemInfo(8192)}, {"/proc/self/status", Status(1600)}},
       1500 * kMiB,
       0},
      {"address-space limit without a readable size",
       {{"/proc/meminfo", MemInfo(8192)}},
       1500 * kMiB,
       8192 - kMem},
      {"less room than the reserve",
       {{"/proc/meminfo", MemInfo(kMem - 1)}},
       std::nullopt,
       0},
      {"all three: the address space is least",
       {{"/proc/meminfo", MemInfo(4096)},
        {"/proc/self/status", Status(200)},
        {"/proc/self/cgroup", "0::/box\n"},
        {"/sys/fs/cgroup/box/memory.max", Bytes(2100)},
        {"/sys/fs/cgroup/box/memory.current", Bytes(1000)}},
       1600 * kMiB,
       1100 - kMem},
      {"all three: the address space, after its larger reserve",
       {{"/proc/meminfo", MemInfo(4096)},
        {"/proc/self/status", Status(200)},
        {"/proc/self/cgroup", "0::/box\n"},
        {"/sys/fs/cgroup/box/memory.max", Bytes(2100)},
        {"/sys/fs/cgroup/box/memory.current", Bytes(1000)}},
       1400 * kMiB,
       1200 - kSpace},
  };
  for (const RoomCase& c : cases) {
    std::optional<uint64_t> room = graph::MemoryRoom(Sources(c.files, c.addressSpaceLimit));
    // An assertion, because the comparison below dereferences the expected room; a mismatch here
    // ends the test, so later cases don't run.
    ASSERT_EQ(room.has_value(), c.roomMiB.has_value()) << c.what;
    if (room) {
      // Compared to the byte, so rounding to whole MiB on the way would show.
      EXPECT_EQ(*room, *c.roomMiB * kMiB) << c.what;
    }
  }
}

// The values get half of the room, as each is held twice for a moment (its
// list, and the driver's copy in system memory).
TEST(MemoryBudget, ValuesGetHalfOfTheRoom) {
  // No known room stays without a limit instead of being halved, and odd rooms round down: 3 bytes
  // leave 1, and 1 byte leaves 0.
  const struct {
    std::optional<uint64_t> room;
    uint64_t budget;
  } cases[] = {
      {std::nullopt, kNoLimit}, {0, 0}, {1, 0}, {3, 1}, {2048 * kMiB, 1024 * kMiB},
  };
  for (const auto& c : cases) EXPECT_EQ(graph::ValuesBudget(c.room), c.budget) << c.room.value_or(kNoLimit);

  // The whole path from file to budget: 256 + 1024 MiB available, less the reserve of 256, leaves
  // 1024, and half of that is 512.
  graph::MemoryBudget memory = graph::MemoryBudget::Available(Sources({{"/proc/meminfo", MemInfo(kMem + 1024)}}));
  EXPECT_EQ(memory.left(), 512 * kMiB);
}

// The thresholds are inclusive: exactly enough starts, a byte less doesn't, and the message rounds
// that down to 1023 MiB. Room in the group is limit less usage with no reserve taken off: 400 -
// 100 = 300 falls short of 384, while 484 - 100 = 384 is enough. A low MemAvailable alone, 100 MiB
// in the first case, doesn't prevent a start.
TEST(MemoryBudget, StartNeedsItsAddressSpaceAndGroupRoom) {
  const struct {
    const char* what;
    Files files;
    std::optional<uint64_t> addressSpaceLimit;
    // Nothing when the viewer can start, otherwise the complete message, so a change to its
    // wording must be made here too.
    std::optional<std::string> shortfall;
  } cases[] = {
      {"no limits", {{"/proc/meminfo", MemInfo(100)}}, std::nullopt, std::nullopt},
      {"address space just enough", {}, graph::kStartAddressSpaceBytes, std::nullopt},
      {"address space a byte short",
       {},
       graph::kStartAddressSpaceBytes - 1,
       "the address-space limit (ulimit -v) of 1023 MiB is below the 1024 MiB the viewer needs"},
      {"control group short",
       {{"/proc/self/cgroup", "0::/box\n"},
        {"/sys/fs/cgroup/box/memory.max", Bytes(400)},
        {"/sys/fs/cgroup/box/memory.current", Bytes(100)}},
       std::nullopt,
       "the control group leaves 300 MiB of memory, below the 384 MiB the viewer needs"},
      {"control group just enough",
       {{"/proc/self/cgroup", "0::/box\n"},
        {"/sys/fs/cgroup/box/memory.max", Bytes(484)},
        {"/sys/fs/cgroup/box/memory.current", Bytes(100)}},
       std::nullopt,
       std::nullopt},
  };
  // Two empty optionals compare equal, so cases with and without a shortfall share this one check,
  // and a failing case doesn't stop the rest.
  for (const auto& c : cases) EXPECT_EQ(graph::StartShortfall(Sources(c.files, c.addressSpaceLimit)), c.shortfall) << c.what;
}

}  // namespace
