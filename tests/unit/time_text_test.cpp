// A time series' value as an ISO date-time: the origin added back, the
// digits its single precision holds, rounding to the nearest of them, and
// what gives no time.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "graph/data/time_stamp.h"
#include "graph/data/time_text.h"

namespace {

constexpr std::int64_t kSecond = 1000000000;
// 2010-03-14 00:00 UTC, a chart's origin.
const std::int64_t kOrigin = graph::DaysFromCivil(2010, 3, 14) * 86400 * kSecond;

TEST(IsoDateTime, ShowsTheDigitsTheValueHolds) {
  struct Case {
    std::int64_t origin;
    float seconds;
    const char* text;
  };
  const Case cases[] = {
      // Float steps below 1 ns: nanoseconds, zero groups left out.
      {kOrigin, 0, "2010-03-14T00:00:00"},
      {kOrigin, 1.5f, "2010-03-14T00:00:01.500"},
      {kOrigin, 0.001f, "2010-03-14T00:00:00.001"},  // 0.00100000005 to the nanosecond
      {kOrigin, 0x1p-20f, "2010-03-14T00:00:00.000000954"},
      // Steps of 1 us and more: microseconds, the float's own digits.
      {kOrigin, 100.1f, "2010-03-14T00:01:40.099998"},
      // Steps of 1 ms and more (2^14 .. 2^23 s): milliseconds.
      {kOrigin, 21605.25f, "2010-03-14T06:00:05.250"},
      {kOrigin, 1234567.875f, "2010-03-28T06:56:07.875"},
      {kOrigin, 8388607.5f, "2010-06-19T02:10:07.500"},
      // Steps of 1 s and more: seconds, even where they are zero.
      {kOrigin, 8388608, "2010-06-19T02:10:08"},
      {kOrigin, 3e7f, "2011-02-24T05:20:00"},
      // Steps of a minute and more: the minute, rounded to the nearest.
      {kOrigin, 0x1p30f, "2044-03-22T13:37"},
      {0, -11676096512.0f, "1599-12-31T23:51"},
      // Before the origin, and the leap day.
      {kOrigin, -1.5f, "2010-03-13T23:59:58.500"},
      {graph::DaysFromCivil(2012, 2, 28) * 86400 * kSecond, 86400, "2012-02-29T00:00:00"},
      // The Unix seconds, kept as seconds from a whole day.
      {graph::DaysFromCivil(2010, 5, 12) * 86400 * kSecond, 64800, "2010-05-12T18:00:00"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(graph::IsoDateTime(c.origin, c.seconds), std::optional<std::string>(c.text)) << c.seconds;
  }
}

// Rounding to the unit shown carries into the minute, the day and the year.
TEST(IsoDateTime, RoundingCarriesIntoTheDate) {
  // A value whose step is 1 s, half a second before the new year, rounds
  // up to it (an origin need not be a whole day here).
  const std::int64_t newYear = graph::DaysFromCivil(2011, 1, 1) * 86400 * kSecond;
  EXPECT_EQ(graph::IsoDateTime(newYear - 8388608 * kSecond - kSecond / 2, 8388608), "2011-01-01T00:00:00");
  EXPECT_EQ(graph::IsoDateTime(newYear - 8388608 * kSecond, 8388607.5f), "2010-12-31T23:59:59.500");
  // 2^30 s steps by 128 s: 23:59:32 lies past the minute's half.
  const std::int64_t origin = newYear - (std::int64_t(1) << 30) * kSecond - 28 * kSecond;
  EXPECT_EQ(graph::IsoDateTime(origin, 0x1p30f), "2011-01-01T00:00");
}

TEST(IsoDateTime, NothingForValuesThatAreNoTime) {
  constexpr float kInf = std::numeric_limits<float>::infinity();
  for (const float seconds : {std::numeric_limits<float>::quiet_NaN(), kInf, -kInf, 0x1p62f, -0x1p62f, 3e38f})
    EXPECT_EQ(graph::IsoDateTime(kOrigin, seconds), std::nullopt) << seconds;
  EXPECT_NE(graph::IsoDateTime(kOrigin, 0x1p61f), std::nullopt);
}

}  // namespace
