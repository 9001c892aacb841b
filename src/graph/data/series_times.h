// Which series hold times, and the instant they count from. A time series
// holds seconds from the origin in single precision, as every channel is
// held; the origin, a whole day shared by every time series of a chart, is
// kept exactly here, so that whatever shows a time adds it back.
#pragma once

#include <cstdint>
#include <set>
#include <string>

namespace graph {

struct SeriesTimes {
  std::int64_t origin = 0;      // nanoseconds since 1970-01-01 00:00 UTC, a whole day
  std::set<std::string> names;  // the series that hold seconds from origin
  // No stamp was read yet (only followed files hold times): the first one
  // a followed file gives sets origin.
  bool originPending = false;

  bool Holds(const std::string& name) const { return names.contains(name); }
};

}  // namespace graph
