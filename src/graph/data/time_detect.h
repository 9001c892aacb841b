// Telling time columns in the first lines of a data file opened directly:
// a column of text whose values all read as dates or date-times ("auto",
// time_stamp.h), or a column of numbers with a time-like header name whose
// values all lie in the years 2000 to 2100 counted in s, ms, us or ns.
// Pure logic, no GL.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace graph {

// Whether a header name reads as a time: time, timestamp, date, datetime,
// epoch or t, in any letter case.
bool IsTimeLikeName(std::string_view name);

// The time format of a column from its fields that are not missing:
// "auto" when there is one and every one reads under "auto"; for a column
// of numbers named by a header with a time-like name, the unit ("s", "ms",
// "us" or "ns") in which every value lies in 2000-01-01 to 2100-01-01;
// otherwise "".
std::string DetectTimeFormat(std::string_view name, bool named, bool numeric,
                             const std::vector<std::string_view>& fields);

// The seconds of each field from the first one that reads under format, as
// detection shows a time column's values (steps between them); NaN for a
// field that does not read.
std::vector<float> TimeOffsets(const std::vector<std::string_view>& fields, const std::string& format);

}  // namespace graph
