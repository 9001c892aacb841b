// Time stamps: tables of texts per format and the nanoseconds they read as
// (the seconds were taken from an independent calendar), texts that must not
// read, and the calendar conversions both ways.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>

#include "graph/data/time_stamp.h"

namespace {

using graph::CivilFromStamp;
using graph::CivilTime;
using graph::IsTimeFormat;
using graph::ParseTimeStamp;
using graph::StampFromCivil;

// Pins down how time texts become signed 64-bit nanoseconds since 1970 and how calendar fields
// convert to that count and back. Two tables drive the parser: a row of kGood must give an exact
// count, a row of kBad an empty optional. The calendar tests then use StampFromCivil and
// CivilFromStamp without a text in between. The tests share only constants, so their order does
// not matter.
constexpr std::int64_t kSecond = 1000000000;

// Seconds since the epoch plus nanoseconds.
constexpr std::int64_t At(std::int64_t seconds, std::int64_t nanos = 0) { return seconds * kSecond + nanos; }

struct Good {
  const char* text;
  const char* format;
  // Negative before 1970. At adds its nanoseconds upwards from the second, so -1.5 s is written
  // At(-2, 500000000), which is -2000000000 + 500000000.
  std::int64_t nanos;
};

// An offset is subtracted to reach UTC: 06:00:05+02:00 is 1262325605 - 7200. Fields a text leaves
// out take their first value, so 2003-09 is 1 September and a bare 06:00:05.25 falls on
// 1970-01-01, 21605 s in. Two-digit years turn at 69: 68 is 2068, 69 is 1969. With %p, 12 AM is
// hour 0 and 12 PM hour 12. Counts round a half away from zero, so 1.5 ns gives 2 and -1.5 ns
// gives -2.
const Good kGood[] = {
    // ISO dates and date-times.
    {"2010-01-01", "auto", At(1262304000)},
    {"2010-01-01T06:00", "auto", At(1262325600)},
    {"2010-01-01 06:00:05", "auto", At(1262325605)},
    {"2010-01-01 06:00:05.250", "auto", At(1262325605, 250000000)},
    {"2010-01-01T06:00:05.2", "auto", At(1262325605, 200000000)},
    {"2010-01-01T06:00:05.123456789", "auto", At(1262325605, 123456789)},
    {"2010-01-01T06:00:05.000000001", "auto", At(1262325605, 1)},
    {"2010-01-01T06:00Z", "auto", At(1262325600)},
    {"2010-01-01T06:00:05+02:00", "auto", At(1262325605 - 7200)},
    {"2010-01-01T06:00:05-05:30", "auto", At(1262325605 + 19800)},
    {"2010-01-01T00:30+0100", "auto", At(1262304000 - 1800)},  // back into 2009
    {"2010-01-01T06:00-03", "auto", At(1262325600 + 10800)},
    {"2010/01/01 06:00", "auto", At(1262325600)},
    {"2010/1/1", "auto", At(1262304000)},
    {"2009-12-31T23:59:59", "auto", At(1262303999)},
    {"2000-02-29", "auto", At(951782400)},
    {"2004-02-29", "auto", At(1078012800)},
    {"2000-03-01", "auto", At(951868800)},
    {"2003-09", "auto", At(1062374400)},
    {"2003/09", "auto", At(1062374400)},
    {"19-Sep-03", "auto", At(1063929600)},
    {"19-sep-2003", "auto", At(1063929600)},
    {"19-SEP-03 00:00:01", "auto", At(1063929601)},
    {"31-Dec-69", "auto", At(-86400)},  // two-digit years: 69 is 1969
    {"1969-12-31T23:59:59", "auto", At(-1)},
    {"1970-01-01", "auto", 0},
    {"2038-01-19T03:14:07", "auto", At(2147483647)},
    {"2038-01-19T03:14:08", "auto", At(2147483648)},
    {"2099-12-31T23:59:59", "auto", At(4102444799)},
    {"2100-01-01", "auto", At(4102444800)},
    {"2100-02-28", "auto", At(4107456000)},
    {"2262-04-11T23:47:16.854775807", "auto", std::numeric_limits<std::int64_t>::max()},
    {"1677-09-21T00:12:43.145224192", "auto", std::numeric_limits<std::int64_t>::min()},
    // Patterns.
    {"2010-01-01 06:00", "%Y-%m-%d %H:%M", At(1262325600)},
    {"20100101060005", "%Y%m%d%H%M%S", At(1262325605)},
    {"01.01.2010", "%d.%m.%Y", At(1262304000)},
    {"19-Sep-03", "%d-%b-%y", At(1063929600)},
    {"19 september 2003", "%d %b %Y", At(1063929600)},
    {"19 SePtEmBeR 2003", "%d %b %Y", At(1063929600)},
    {"31/12/99", "%d/%m/%y", At(946598400)},
    {"01/03/68", "%d/%m/%y", At(3097785600)},
    {"20/07/69", "%d/%m/%y", At(-14256000)},
    {"2012 366", "%Y %j", At(1356912000)},
    {"2012-12-31 366", "%Y-%m-%d %j", At(1356912000)},
    {"2010-01-01 12:00 AM", "%Y-%m-%d %H:%M %p", At(1262304000)},
    {"2010-01-01 12:00 pm", "%Y-%m-%d %H:%M %p", At(1262304000 + 43200)},
    {"2010-01-01 6:00 PM", "%Y-%m-%d %H:%M %p", At(1262304000 + 64800)},
    {"2010-01-01 01:00 am", "%Y-%m-%d %H:%M %p", At(1262304000 + 3600)},
    {"06:00:05.25", "%H:%M:%S.%f", At(21605, 250000000)},
    {"2010-01-01T06:00+02:00", "%Y-%m-%dT%H:%M%z", At(1262325600 - 7200)},
    {"2010-01-01T06:00-0200", "%Y-%m-%dT%H:%M%z", At(1262325600 + 7200)},
    {"100% 2010", "100%% %Y", At(1262304000)},
    // Counts from the epoch.
    {"1273687200", "s", At(1273687200)},
    {"1273687200.123456", "s", At(1273687200, 123456000)},
    {"1273687200.1234567894", "s", At(1273687200, 123456789)},
    {"1273687200.1234567895", "s", At(1273687200, 123456790)},  // the first lost digit rounds
    {"-1.5", "s", At(-2, 500000000)},
    {"+0.5", "s", At(0, 500000000)},
    {".5", "s", At(0, 500000000)},
    {"7.", "s", At(7)},
    {"1273687200123", "ms", At(1273687200, 123000000)},
    {"1273687200123.4567", "ms", At(1273687200, 123456700)},
    {"1273687200123456", "us", At(1273687200, 123456000)},
    {"1273687200123456.7", "us", At(1273687200, 123456700)},
    {"1273687200123456789", "ns", At(1273687200, 123456789)},
    {"1.5", "ns", 2},
    {"-1.5", "ns", -2},
    {"9223372036854775807", "ns", std::numeric_limits<std::int64_t>::max()},
};

TEST(TimeStamp, ReadsEachFormat) {
  for (const Good& c : kGood) {
    const std::optional<std::int64_t> got = ParseTimeStamp(c.text, c.format);
    // Ends the test at the first row that does not read, because the next line dereferences the
    // optional. A wrong count, in contrast, is reported and the loop goes on.
    ASSERT_TRUE(got.has_value()) << c.text << " as " << c.format;
    EXPECT_EQ(*got, c.nanos) << c.text << " as " << c.format;
  }
}

struct Bad {
  const char* text;
  const char* format;
};

// Many rows sit one step outside a rule. The auto format wants the same separator throughout,
// minutes after an hour, and at most nine fraction digits, while the unit formats round extra
// digits. A bare 1273687200 is refused under auto, so a count needs its unit named. Under %p the
// hour runs from 1 to 12. A %j that contradicts the date fails: 2012-12-30 is day 365, not 366.
// 9223372037 s is refused because the 64-bit range ends at 9223372036.854775807 s.
const Bad kBad[] = {
    {"", "auto"},
    {"", "%Y"},
    {"", "s"},
    {"2010-01-32", "auto"},
    {"2010-13-01", "auto"},
    {"2010-00-01", "auto"},
    {"2010-01-00", "auto"},
    {"2010-04-31", "auto"},
    {"1900-02-29", "auto"},
    {"2023-02-29", "auto"},
    {"2100-02-29", "auto"},
    {"2010-01-01x", "auto"},
    {"2010-01-01 ", "auto"},
    {" 2010-01-01", "auto"},
    {"2010-01/01", "auto"},
    {"2010-01-01T", "auto"},
    {"2010-01-01T24:00", "auto"},
    {"2010-01-01T06:60", "auto"},
    {"2010-01-01T06:00:60", "auto"},
    {"2010-01-01T06", "auto"},
    {"2010-01-01T06:00:05.", "auto"},
    {"2010-01-01T06:00:05.1234567890", "auto"},
    {"2010-01-01T06:00+", "auto"},
    {"2010-01-01T06:00-", "auto"},
    {"2010-01-01T06:00+2", "auto"},
    {"2010-01-01T06:00+24:00", "auto"},
    {"2010-01-01T06:00+02:60", "auto"},
    {"2010", "auto"},
    {"20100101", "auto"},
    {"201-01-01", "auto"},
    {"1273687200", "auto"},
    {"32-Sep-03", "auto"},
    {"19-Sepp-03", "auto"},
    {"19-Sep-003", "auto"},
    {"19-Xyz-03", "auto"},
    {"2262-04-11T23:47:16.854775808", "auto"},  // one past the 64-bit range
    {"1677-09-21T00:12:43.145224191", "auto"},
    {"2010-01-01 13:00 PM", "%Y-%m-%d %H:%M %p"},
    {"2010-01-01 00:00 AM", "%Y-%m-%d %H:%M %p"},
    {"2010-01-01 06:00 XM", "%Y-%m-%d %H:%M %p"},
    {"2010 367", "%Y %j"},
    {"2011 366", "%Y %j"},
    {"2010 000", "%Y %j"},
    {"2012-12-30 366", "%Y-%m-%d %j"},
    {"2010-01-01", "%Y-%m-%d %H"},
    {"2010-01-01 06", "%Y-%m-%d"},
    {"2010_01_01", "%Y-%m-%d"},
    {"2010-01-01T06:00", "%Y-%m-%dT%H:%M%z"},
    {"100 2010", "100%% %Y"},
    {"-", "s"},
    {"+", "s"},
    {".", "s"},
    {"1e9", "s"},
    {"12 ", "s"},
    {"1.2.3", "s"},
    {"0x10", "s"},
    {"9223372036854775808", "ns"},
    {"9223372037", "s"},
    // Formats that are no format.
    {"2010", "%Q"},
    {"2010", "%Y%"},
    {"2010", "year"},
    {"2010", ""},
};

TEST(TimeStamp, RefusesTextsThatAreNoTime) {
  for (const Bad& c : kBad) {
    // The last rows pair a plain year with an unusable format, so a bad format has to give the
    // same empty result as a bad text.
    EXPECT_FALSE(ParseTimeStamp(c.text, c.format).has_value()) << c.text << " as " << c.format;
  }
}

TEST(TimeStamp, KnowsItsFormats) {
  // The last entry shows that a literal percent sign is accepted once a real field such as %j
  // stands beside it.
  for (const char* format : {"auto", "s", "ms", "us", "ns", "%Y", "%d-%b-%y %H:%M:%S.%f %z %p", "%j%%"}) {
    EXPECT_TRUE(IsTimeFormat(format)) << format;
  }
  // Names are case-sensitive, and a pattern needs at least one field that reads something: literal
  // text or %% alone is refused, as is a percent sign with nothing after it.
  for (const char* format : {"", "S", "sec", "Auto", "%", "%Q", "%Y%", "literal only", "%%"}) {
    EXPECT_FALSE(IsTimeFormat(format)) << format;
  }
}

// Every day from 1899 to 2101 goes to its stamp and back, one day apart from
// the day before, and the leap days fall where the Gregorian rules put them.
TEST(TimeStamp, CalendarRoundTripsDayByDay) {
  // The last nanosecond before the loop's first day, so that 1 January 1899 already has a
  // predecessor to be measured against.
  std::int64_t previous = *StampFromCivil(CivilTime{1898, 12, 31, 23, 59, 59, 999999999});
  int leapDays = 0;
  for (std::int64_t year = 1899; year <= 2101; ++year) {
    for (int month = 1; month <= 12; ++month) {
      for (int day = 1; day <= graph::DaysInMonth(year, month); ++day) {
        // The last nanosecond of the day is the hardest one for dates before 1970. Splitting a
        // negative stamp must round down: -1 belongs to 1969-12-31, and rounding towards zero
        // would put it on 1 January 1970.
        const CivilTime civil{year, month, day, 23, 59, 59, 999999999};
        const std::optional<std::int64_t> stamp = StampFromCivil(civil);
        ASSERT_TRUE(stamp.has_value()) << year << "-" << month << "-" << day;
        // Days are 86400 s long without leap seconds. Since the loop takes its month lengths from
        // DaysInMonth, a month cut short there would show up here as a gap of more than one day.
        ASSERT_EQ(*stamp - previous, 86400 * kSecond) << year << "-" << month << "-" << day;
        ASSERT_EQ(CivilFromStamp(*stamp), civil);
        previous = *stamp;
        // The years 1900 to 2100 hold 51 multiples of four, and two of them, 1900 and 2100, must
        // not be counted.
        if (month == 2 && day == 29) ++leapDays;
      }
    }
  }
  // 1900 and 2100 are no leap years, 2000 is: 49 leap days in 1899..2101.
  EXPECT_EQ(leapDays, 49);
}

TEST(TimeStamp, CivilOfStampsBeforeTheEpochAndAtTheEnds) {
  EXPECT_EQ(CivilFromStamp(-1), (CivilTime{1969, 12, 31, 23, 59, 59, 999999999}));
  EXPECT_EQ(CivilFromStamp(0), (CivilTime{1970, 1, 1, 0, 0, 0, 0}));
  EXPECT_EQ(CivilFromStamp(std::numeric_limits<std::int64_t>::max()),
            (CivilTime{2262, 4, 11, 23, 47, 16, 854775807}));
  // The nanosecond field stays positive at the low end too: -9223372036.854775808 s is split into
  // second -9223372037 plus 0.145224192 s.
  EXPECT_EQ(CivilFromStamp(std::numeric_limits<std::int64_t>::min()),
            (CivilTime{1677, 9, 21, 0, 12, 43, 145224192}));
  // A full second of nanoseconds is refused and not carried into the next second, and the negative
  // hour below is likewise not borrowed from the day before.
  EXPECT_FALSE(StampFromCivil(CivilTime{2010, 1, 1, 0, 0, 0, 1000000000}).has_value());
  EXPECT_FALSE(StampFromCivil(CivilTime{2010, 1, 1, -1, 0, 0, 0}).has_value());
  // A valid date, but about 32.5 billion seconds after 1970, while 64-bit nanoseconds reach only
  // about 9.2 billion.
  EXPECT_FALSE(StampFromCivil(CivilTime{3000, 1, 1}).has_value());
}

}  // namespace
