// Telling time columns of data files opened directly.
#include "graph/data/time_detect.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>

#include "graph/data/time_stamp.h"

namespace graph {

namespace {

// Judges from a column's fields whether they are times and in which format, and turns fields of a
// given format into seconds from the first readable one. Both go through ParseTimeStamp; an empty
// format means no time column.
constexpr std::int64_t kNanosPerSecond = 1'000'000'000;

}  // namespace

bool IsTimeLikeName(std::string_view name) {
  std::string lower(name);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c | 0x20) : c; });
  return lower == "time" || lower == "timestamp" || lower == "date" || lower == "datetime" || lower == "epoch" ||
         lower == "t";
}

std::string DetectTimeFormat(std::string_view name, bool named, bool numeric,
                             const std::vector<std::string_view>& fields) {
  if (fields.empty()) return "";
  if (!numeric)
    return std::all_of(fields.begin(), fields.end(),
                       [](std::string_view field) { return ParseTimeStamp(field, "auto").has_value(); })
               ? "auto"
               : "";
  // Bare numbers could be any quantity, so they also need a telling header name; text that parses
  // needs none.
  if (!named || !IsTimeLikeName(name)) return "";
  // The years 2000 to 2100 in each unit lie a factor of 1000 apart, so at
  // most one unit holds them all.
  const std::int64_t first = DaysFromCivil(2000, 1, 1) * 86'400 * kNanosPerSecond;
  const std::int64_t last = DaysFromCivil(2100, 1, 1) * 86'400 * kNanosPerSecond;
  for (const char* unit : {"s", "ms", "us", "ns"}) {
    // One unreadable or out-of-range field rules the unit out: 1700000000 passes as s (in 2023),
    // but as ms it falls in 1970.
    const bool all = std::all_of(fields.begin(), fields.end(), [&](std::string_view field) {
      std::optional<std::int64_t> stamp = ParseTimeStamp(field, unit);
      return stamp && *stamp >= first && *stamp <= last;
    });
    if (all) return unit;
  }
  return "";
}

std::vector<float> TimeOffsets(const std::vector<std::string_view>& fields, const std::string& format) {
  std::vector<float> offsets;
  std::optional<std::int64_t> first;
  for (std::string_view field : fields) {
    std::optional<std::int64_t> stamp = ParseTimeStamp(field, format);
    if (stamp && !first) first = stamp;
    // Subtracting as integers first keeps nanoseconds that a double of the whole stamp would lose.
    // Fields at 10 s, unreadable and 12.5 s give 0, NaN and 2.5, so positions still match.
    offsets.push_back(stamp ? static_cast<float>(static_cast<double>(*stamp - *first) / kNanosPerSecond)
                            : std::numeric_limits<float>::quiet_NaN());
  }
  return offsets;
}

}  // namespace graph
