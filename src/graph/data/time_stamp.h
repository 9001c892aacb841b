// Time stamps: fields of data files read as times, and the UTC calendar
// they live on. A time is a count of integer nanoseconds since 1970-01-01
// 00:00:00 UTC, which holds 1677-09-21 to 2262-04-11 exactly. The calendar
// is the proleptic Gregorian one, without leap seconds, time zone database or
// locale; a stamp that names no zone is UTC. Pure logic, no GL.
//
// Formats:
//  "auto"  ISO 8601 dates and date-times: 2010-01-01, 2010-01-01T06:00,
//          2010-01-01 06:00:05.250 (a blank may stand for the T), seconds
//          and their fraction (1 to 9 digits) optional, then optionally Z or a
//          zone offset +hh:mm, +hhmm or +hh (either sign); the same with / in
//          the date; months 2003-09 (or 2003/09); and 19-Sep-03 or
//          19-Sep-2003 (month names in any letter case, a two-digit year as
//          %y reads it), which may also be followed by a time as above. Year
//          four digits, month, day and hour one or two, minutes and seconds
//          two.
//  "s", "ms", "us", "ns"
//          a decimal number counted in that unit from 1970-01-01 UTC: an
//          optional sign, digits, optionally a point and more digits (at least
//          one digit in all, no exponent). Read exactly, without floating
//          point; digits finer than a nanosecond round to the nearest one,
//          halves away from zero.
//  pattern any other text: literal characters, which must stand as they are,
//          and conversions, each read as strftime writes it:
//            %Y year, 1 to 4 digits     %y year 00-99: 69-99 are 19xx, 00-68 20xx
//            %m month, 1-2 digits       %b month name, full or three letters,
//            %d day, 1-2 digits            any letter case
//            %j day of the year, 1-3 digits (with %m or %d it must agree)
//            %H hour, 1-2 digits        %p AM or PM, any letter case; %H is
//            %M minute, 1-2 digits         then 1-12 and 12 AM is midnight
//            %S second, 1-2 digits      %f fraction of a second, 1-9 digits
//            %z Z, +hh:mm, +hhmm or +hh (either sign)     %% a percent sign
//          Fields the pattern lacks are those of 1970-01-01 00:00:00 UTC. A
//          pattern needs at least one conversion; an unknown conversion or a
//          lone % at the end makes the format invalid.
// Every format reads the whole text: nothing may stand before or after the
// stamp, not even a blank. Seconds run 0-59 (no leap second), hours 0-23,
// zone offsets up to 23:59.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace graph {

// A date and time of day in UTC.
struct CivilTime {
  std::int64_t year = 1970;
  int month = 1;   // 1-12
  int day = 1;     // 1-31
  int hour = 0;    // 0-23
  int minute = 0;  // 0-59
  int second = 0;  // 0-59
  int nanosecond = 0;  // 0-999999999

  bool operator==(const CivilTime&) const = default;
};

// Whether year is a leap year of the Gregorian calendar.
bool IsLeapYear(std::int64_t year);

// The number of days of month (1-12) in year; 0 for a month out of range.
int DaysInMonth(std::int64_t year, int month);

// Days from 1970-01-01 to the date year-month-day (negative before it).
// Takes a valid date (month 1-12, day within the month) of a year within
// +-2^40; other input gives an unspecified count.
std::int64_t DaysFromCivil(std::int64_t year, int month, int day);

// The date of a day counted from 1970-01-01; its time of day is midnight.
CivilTime CivilFromDays(std::int64_t days);

// The UTC date and time of a time stamp (nanoseconds since the epoch); every
// int64 value has one.
CivilTime CivilFromStamp(std::int64_t stamp);

// The time stamp of a date and time; nothing when a field is out of its
// range (such as 29 February of a year that is not a leap year) or the
// moment lies beyond what nanoseconds in 64 bits hold.
std::optional<std::int64_t> StampFromCivil(const CivilTime& civil);

// Whether format is one of the formats above ("auto", a unit, or a valid
// pattern).
bool IsTimeFormat(std::string_view format);

// The time that text reads as under format, in nanoseconds since
// 1970-01-01 00:00:00 UTC. Nothing when the text does not read as a time
// under the format, names a date or time that does not exist, lies beyond
// what 64 bits of nanoseconds hold, or the format is not valid.
std::optional<std::int64_t> ParseTimeStamp(std::string_view text, std::string_view format);

}  // namespace graph
