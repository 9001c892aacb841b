// Reading what the system can spare, and mapping memory for column blocks.
#include "graph/data/memory_budget.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>

namespace graph {

namespace {

constexpr uint64_t kNoLimit = std::numeric_limits<uint64_t>::max();
// cgroup v1 writes "no limit" as the largest page count in bytes, just
// below 2^63; no machine has a quarter of that.
constexpr uint64_t kUnlimitedFrom = 1ull << 62;

// A whole file's text; nothing when it cannot be opened or read.
std::optional<std::string> ReadSystemFile(const std::string& path) {
  int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) return std::nullopt;
  std::string text;
  char buffer[4096];
  for (;;) {
    ssize_t got = read(descriptor, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      close(descriptor);
      return std::nullopt;
    }
    if (got == 0) break;
    text.append(buffer, size_t(got));
  }
  close(descriptor);
  return text;
}

// The number at the start of text (after blanks), or nothing.
std::optional<uint64_t> LeadingNumber(const std::string& text, size_t at = 0) {
  while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
  if (at >= text.size() || text[at] < '0' || text[at] > '9') return std::nullopt;
  uint64_t value = 0;
  for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
    if (value > (kNoLimit - 9) / 10) return kNoLimit;
    value = value * 10 + uint64_t(text[at] - '0');
  }
  return value;
}

// A field of a /proc file given in kB ("MemAvailable:", "VmSize:"), in
// bytes; nothing when it cannot be read.
std::optional<uint64_t> ProcBytes(const MemorySources& sources, const char* path, const std::string& field) {
  std::optional<std::string> text = sources.readFile(path);
  if (!text) return std::nullopt;
  for (size_t line = 0; line < text->size();) {
    if (text->compare(line, field.size(), field) == 0) {
      std::optional<uint64_t> kib = LeadingNumber(*text, line + field.size());
      if (!kib || *kib > kNoLimit / 1024) return std::nullopt;
      return *kib * 1024;
    }
    size_t feed = text->find('\n', line);
    if (feed == std::string::npos) break;
    line = feed + 1;
  }
  return std::nullopt;
}

// The room a control group leaves: limit less usage, from the files of the
// group at folder; nothing without a limit (v2 "max") or when they cannot
// be read.
std::optional<uint64_t> GroupRoom(const MemorySources& sources, const std::string& folder, const char* limitFile,
                                  const char* usageFile) {
  std::optional<std::string> limitText = sources.readFile(folder + "/" + limitFile);
  if (!limitText) return std::nullopt;
  std::optional<uint64_t> limit = LeadingNumber(*limitText);
  if (!limit || *limit >= kUnlimitedFrom) return std::nullopt;
  std::optional<std::string> usageText = sources.readFile(folder + "/" + usageFile);
  std::optional<uint64_t> usage = usageText ? LeadingNumber(*usageText) : std::nullopt;
  if (!usage) return std::nullopt;
  return *limit > *usage ? *limit - *usage : 0;
}

// The least room of the group at path (below root) and every group above
// it; a limit set higher up holds the groups below too.
std::optional<uint64_t> GroupsRoom(const MemorySources& sources, const std::string& root, std::string path,
                                   const char* limitFile, const char* usageFile) {
  std::optional<uint64_t> least;
  for (;;) {
    while (!path.empty() && path.back() == '/') path.pop_back();
    if (std::optional<uint64_t> room = GroupRoom(sources, root + path, limitFile, usageFile))
      least = std::min(least.value_or(kNoLimit), *room);
    if (path.empty()) return least;
    path.erase(path.rfind('/') == std::string::npos ? 0 : path.rfind('/'));
  }
}

// The room of the process's control groups, by /proc/self/cgroup: the
// unified (v2) group's memory.max and memory.current under /sys/fs/cgroup,
// and the v1 memory group's memory.limit_in_bytes and memory.usage_in_bytes
// under /sys/fs/cgroup/memory.
std::optional<uint64_t> ControlGroupRoom(const MemorySources& sources) {
  std::optional<std::string> text = sources.readFile("/proc/self/cgroup");
  if (!text) return std::nullopt;
  std::optional<uint64_t> least;
  auto keep = [&least](std::optional<uint64_t> room) {
    if (room) least = std::min(least.value_or(kNoLimit), *room);
  };
  for (size_t line = 0; line < text->size();) {
    size_t feed = text->find('\n', line);
    std::string entry = text->substr(line, feed == std::string::npos ? std::string::npos : feed - line);
    line = feed == std::string::npos ? text->size() : feed + 1;
    // hierarchy-id:controllers:path
    size_t first = entry.find(':');
    size_t second = first == std::string::npos ? std::string::npos : entry.find(':', first + 1);
    if (second == std::string::npos) continue;
    std::string controllers = "," + entry.substr(first + 1, second - first - 1) + ",";
    std::string path = entry.substr(second + 1);
    if (controllers == ",," && entry.compare(0, first, "0") == 0)
      keep(GroupsRoom(sources, "/sys/fs/cgroup", path, "memory.max", "memory.current"));
    else if (controllers.find(",memory,") != std::string::npos)
      keep(GroupsRoom(sources, "/sys/fs/cgroup/memory", path, "memory.limit_in_bytes", "memory.usage_in_bytes"));
  }
  return least;
}

// What the process may still map under its address-space limit; nothing
// without one, or when its size cannot be read.
std::optional<uint64_t> AddressSpaceRoom(const MemorySources& sources) {
  std::optional<uint64_t> limit = sources.addressSpaceLimit();
  if (!limit) return std::nullopt;
  std::optional<uint64_t> used = ProcBytes(sources, "/proc/self/status", "VmSize:");
  if (!used) return std::nullopt;
  return *limit > *used ? *limit - *used : 0;
}

}  // namespace

MemorySources MemorySources::System() {
  return {.readFile = ReadSystemFile, .addressSpaceLimit = []() -> std::optional<uint64_t> {
            rlimit limit{};
            if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return std::nullopt;
            return uint64_t(limit.rlim_cur);
          }};
}

std::optional<uint64_t> MemoryRoom(const MemorySources& sources) {
  std::optional<uint64_t> least;
  auto keep = [&least](std::optional<uint64_t> room, uint64_t reserve) {
    if (room) least = std::min(least.value_or(kNoLimit), *room > reserve ? *room - reserve : 0);
  };
  keep(ProcBytes(sources, "/proc/meminfo", "MemAvailable:"), kViewerMemoryBytes);
  keep(ControlGroupRoom(sources), kViewerMemoryBytes);
  keep(AddressSpaceRoom(sources), kViewerAddressSpaceBytes);
  return least;
}

std::optional<std::string> StartShortfall(const MemorySources& sources) {
  auto mebibytes = [](uint64_t bytes) { return std::to_string(bytes >> 20) + " MiB"; };
  if (std::optional<uint64_t> limit = sources.addressSpaceLimit(); limit && *limit < kStartAddressSpaceBytes)
    return "the address-space limit (ulimit -v) of " + mebibytes(*limit) + " is below the " +
           mebibytes(kStartAddressSpaceBytes) + " the viewer needs";
  if (std::optional<uint64_t> room = ControlGroupRoom(sources); room && *room < kStartGroupRoomBytes)
    return "the control group leaves " + mebibytes(*room) + " of memory, below the " +
           mebibytes(kStartGroupRoomBytes) + " the viewer needs";
  return std::nullopt;
}

uint64_t ValuesBudget(std::optional<uint64_t> room) { return room ? *room / 2 : kNoLimit; }

MemoryBudget MemoryBudget::Available(const MemorySources& sources) {
  return MemoryBudget(ValuesBudget(MemoryRoom(sources)));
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
