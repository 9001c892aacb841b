// A value of a time series written as an ISO 8601 date-time in UTC: the
// origin added back to the seconds the value holds, with as many digits as
// its single precision holds there. Pure logic, no GL.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace graph {

// The time origin + seconds (origin in nanoseconds since 1970-01-01 00:00
// UTC) as "YYYY-MM-DDThh:mm:ss", rounded to the nearest unit shown. Which
// units are shown follows the float step at seconds (the distance to the
// next float of greater magnitude): a step of 60 s or more ends the text at
// the minute; one of 1 s or more at the second; one of 1 ms, 1 us or 1 ns
// or more adds three, six or nine fraction digits, and a smaller step nine.
// Fraction digits come in groups of three, and groups of zeros at the end
// are left out ("06:00:05.250", not "06:00:05.250000"). Years before 0 or
// after 9999 are written with all their digits, a minus sign before those
// before 0. Nothing for seconds that are not finite or whose magnitude is
// 2^62 or more.
std::optional<std::string> IsoDateTime(std::int64_t origin, float seconds);

}  // namespace graph
