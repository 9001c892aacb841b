// Time columns: the Times field decoded and checked, stamps read by the
// loader, every time series of a chart settled on one origin and rounded
// once, reloads keeping the origin, and followed files using it.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "csv_load.h"
#include "graph/data/config.h"
#include "graph/data/follow_parse.h"
#include "graph/data/load_series.h"
#include "graph/data/time_columns.h"
#include "graph/data/time_stamp.h"

namespace {

using graph::CSVSource;

constexpr std::int64_t kSecond = 1'000'000'000;
constexpr std::int64_t kDay = 86'400 * kSecond;

// An ASSERT cannot be used in a function that returns a value, so a bad text is recorded as a
// failure and the test goes on with stamp 0.
std::int64_t Stamp(std::string_view text) {
  std::optional<std::int64_t> stamp = graph::ParseTimeStamp(text, "auto");
  EXPECT_TRUE(stamp.has_value()) << text;
  return stamp.value_or(0);
}

// The float nearest to nanoseconds / 1e9, from a quotient of 113 bits:
// n / 1e9 lies at least 2^-56 (relative) from any midpoint of two floats it
// is not equal to, so rounding that quotient to float is exact.
float Reference(std::int64_t nanoseconds) {
  return static_cast<float>(static_cast<__float128>(nanoseconds) / static_cast<__float128>(1e9));
}

// SecondsFrom is compared with the 113-bit quotient on fixed edge values and on values beside
// float midpoints. The edge value 2^53 + 1 is the first whole number a double cannot hold.
TEST(TimeColumns, SecondsAreRoundedOnceFromTheExactStamp) {
  // The fixed seed gives the same values on each run, so a failing difference can be found again.
  std::mt19937_64 random(7);
  std::vector<std::int64_t> differences = {0, 1, -1, 999'999'999, kSecond, -kSecond, 3 * kDay + 5,
                                           INT64_MAX, INT64_MIN + 1, std::int64_t{1} << 53, (std::int64_t{1} << 53) + 1};
  // Next to the midpoints of neighbouring floats, where rounding twice goes
  // wrong.
  for (int i = 0; i < 20000; ++i) {
    // A fraction from 0.5 to 1.5 is scaled by 2^-28 to 2^31. The largest result, about 3.2e9 s or
    // 3.2e18 ns, still fits in 64 bits.
    const float f = std::ldexp(static_cast<float>(random() % (1 << 24)) / (1 << 24) + 0.5f,
                               static_cast<int>(random() % 60) - 28);
    const __float128 mid = (static_cast<__float128>(f) + std::nextafter(f, INFINITY)) / 2;
    // The cast cuts off the fraction, so near is at or just below the midpoint and near + 1 above
    // it. Steps -1 to 2 therefore test two stamps on either side, in both signs.
    const auto near = static_cast<std::int64_t>(mid * static_cast<__float128>(1e9));
    for (std::int64_t step : {-1, 0, 1, 2})
      for (std::int64_t sign : {1, -1}) differences.push_back(sign * (near + step));
  }
  for (std::int64_t difference : differences) {
    const float got = graph::SecondsFrom(difference, 0);
    // Comparing bits also tells -0 from 0, which a float comparison takes as equal.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(got), std::bit_cast<std::uint32_t>(Reference(difference))) << difference;
  }
  EXPECT_TRUE(std::isnan(graph::SecondsFrom(graph::kNoStamp, 0)));
  // The difference itself may exceed 64 bits.
  EXPECT_EQ(graph::SecondsFrom(INT64_MAX, INT64_MIN + 1), static_cast<float>(18446744073.709551614L));
}

TEST(TimeColumns, OneSecondApartStaysExactNearTheOriginIn2038And1970) {
  // 23:59:58 on the last day of 1969 is stamp -2 s. Division that cuts toward zero would put it on
  // day 0, after the stamp; the origin has to be a day earlier, at -86400 s, which makes it 86398.
  for (const char* text : {"2038-01-19 03:14:07", "1970-01-01 00:00:00", "1969-12-31 23:59:58", "2100-02-28 23:59:59"}) {
    const std::int64_t stamp = Stamp(text);
    const std::int64_t origin = graph::DayOf(stamp);
    EXPECT_EQ(origin % kDay, 0) << text;
    EXPECT_LE(origin, stamp) << text;
    EXPECT_GT(origin + kDay, stamp) << text;
    const float a = graph::SecondsFrom(stamp, origin);
    const float b = graph::SecondsFrom(stamp + kSecond, origin);
    EXPECT_EQ(a, static_cast<float>((stamp - origin) / kSecond)) << text;
    // The second stamp keeps the first one's origin even across midnight: in the 2100 case the
    // values are 86399 and 86400, not 86399 and 0.
    EXPECT_EQ(b - a, 1.0f) << text;
  }
  // 2^23 s (97 days) from the origin still to the second; 4.6 hours to the
  // millisecond.
  EXPECT_EQ(graph::SecondsFrom((std::int64_t{1} << 23) * kSecond - kSecond, 0), 8388607.0f);
  // Floats near 16000 are 1/1024 s apart, just fine enough to tell one millisecond from the next.
  EXPECT_EQ(graph::SecondsFrom(16'000 * kSecond + 1'000'000, 0), 16000.001f);
}

TEST(TimeColumns, TimesFieldDecodesAndABadFormatFailsWithItsPlace) {
  auto config = graph::DecodeConfig(
      R"({"CSVSources":[{"Filename":"a.csv","ColumnNames":["Date","v"],"Times":{"Date":"%d-%b-%y"}}]})", "c.json");
  ASSERT_TRUE(config.has_value()) << config.error().text;
  EXPECT_EQ(config->CSVSources[0].Times, (std::map<std::string, std::string>{{"Date", "%d-%b-%y"}}));

  // The place counts sources from 0, the empty one included, so the first case names index 1. The
  // last two entries give just the place, which is why the texts are searched for and not compared
  // whole.
  const struct {
    const char* json;
    const char* error;
  } bad[] = {
      {R"({"CSVSources":[{},{"Times":{"when":"%Q"}}]})", "c.json: CSVSources[1].Times.when: not a time format: %Q"},
      {R"({"CSVSources":[{"Times":{"when":"auto","t":"%"}}]})", "c.json: CSVSources[0].Times.t: not a time format: %"},
      {R"({"CSVSources":[{"Times":{"when":5}}]})", "CSVSources[0].Times.when"},
      {R"({"CSVSources":[{"Times":["auto"]}]})", "CSVSources[0].Times"},
  };
  for (const auto& c : bad) {
    auto failed = graph::DecodeConfig(c.json, "c.json");
    ASSERT_FALSE(failed.has_value()) << c.json;
    EXPECT_NE(failed.error().text.find(c.error), std::string::npos) << failed.error().text;
  }
}

// A configuration on disk whose sources are files written by the test.
class TimeSeriesLoad : public testing::Test {
 protected:
  // The temporary stream is closed at the end of its statement, so the file is complete before the
  // path is returned. Writing a name again replaces its content.
  std::string Write(const std::string& name, const std::string& text) {
    const std::string path = testing::TempDir() + "time_columns_" + name;
    std::ofstream(path) << text;
    return path;
  }
  static std::vector<float> ValuesOf(const graph::LoadedSeries& loaded, const std::string& name) {
    return csvtest::Values(loaded.Data, name);
  }
};

TEST_F(TimeSeriesLoad, TwoFilesOfDifferentDatesShareTheOriginOfTheEarliestFirstStamp) {
  graph::Config config;
  // The second row is a day earlier than the first. The origin follows first stamps, not the
  // smallest one, so this row comes out as -86400.
  CSVSource prices{Write("prices.csv", "Date,Close\n19-Sep-03,10\n18-Sep-03,11\nbad,12\n"), {"date", "close"}, "", 1};
  prices.Times = {{"date", "auto"}};
  // A float near 1063929600 moves in steps of 64 s. The microsecond survives only because the
  // origin is subtracted before rounding.
  CSVSource log{Write("log.csv", "1063929600.000001,1\n1063929601.5,2\n"), {"time", "x"}};
  log.Times = {{"time", "s"}};
  config.CSVSources = {prices, log};
  testing::internal::CaptureStdout();
  graph::LoadedSeries loaded = graph::LoadSeries(config);
  const std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_EQ(printed, prices.Filename + ": line 4 col 0: not a time for format auto\n");
  // 1063929600 s is 2003-09-19 00:00 UTC, the earlier first stamp's day.
  EXPECT_EQ(loaded.Times.origin, Stamp("2003-09-19"));
  EXPECT_FALSE(loaded.Times.originPending);
  EXPECT_EQ(loaded.Times.names, (std::set<std::string>{"date", "time"}));
  const std::vector<float> dates = ValuesOf(loaded, "date");
  ASSERT_EQ(dates.size(), 3u);
  EXPECT_EQ(dates[0], 0.0f);
  EXPECT_EQ(dates[1], -86400.0f);
  // A stamp that cannot be read becomes NaN and its row stays, so date and close keep the same
  // length.
  EXPECT_TRUE(std::isnan(dates[2]));
  EXPECT_EQ(ValuesOf(loaded, "time"), (std::vector<float>{1e-6f, 1.5f}));
  EXPECT_EQ(ValuesOf(loaded, "close"), (std::vector<float>{10, 11, 12}));
  // The range fitting reads is that of the seconds.
  EXPECT_EQ(loaded.Data.at("date")->Range().min, -86400.0f);
}

TEST_F(TimeSeriesLoad, WithoutTimesNothingChanges) {
  graph::Config config;
  config.CSVSources = {CSVSource{Write("plain.csv", "1,2\n3,4\n"), {"a", "b"}}};
  graph::LoadedSeries loaded = graph::LoadSeries(config);
  EXPECT_TRUE(loaded.Times.names.empty());
  EXPECT_EQ(loaded.Times.origin, 0);
  EXPECT_FALSE(loaded.Times.originPending);
  EXPECT_EQ(ValuesOf(loaded, "a"), (std::vector<float>{1, 3}));
  // Without Times the column is still held as a DataSeriesArr.
  EXPECT_NE(dynamic_cast<const graph::DataSeriesArr*>(loaded.Data.at("a").get()), nullptr);
}

TEST_F(TimeSeriesLoad, AReloadKeepsItsOriginWhileTheDataFitsIt) {
  graph::Config config;
  CSVSource source{Write("reload.csv", "2010-01-03 00:00:01,1\n2010-01-04 00:00,2\n"), {"when", "v"}};
  source.Times = {{"when", "auto"}};
  config.CSVSources = {source};
  const std::int64_t kept = Stamp("2010-01-01");
  graph::LoadedSeries loaded = graph::LoadSeries(config, kept);
  EXPECT_EQ(loaded.Times.origin, kept);
  // From the kept origin, 3 January is two days on, giving 172801. A fresh origin would be 3
  // January itself and give 1.
  EXPECT_EQ(ValuesOf(loaded, "when"), (std::vector<float>{2 * 86400 + 1, 3 * 86400}));
  EXPECT_EQ(graph::OriginToKeep(loaded.Times), kept);
  // Data a year later no longer fits it: a fresh origin.
  std::ofstream(source.Filename) << "2011-01-03 00:00:01,1\n";
  // The same origin is offered again, but it now lies 367 days back, at 31708801 s, where floats
  // are 2 s apart and the odd second would be lost.
  loaded = graph::LoadSeries(config, kept);
  EXPECT_EQ(loaded.Times.origin, Stamp("2011-01-03"));
  EXPECT_EQ(ValuesOf(loaded, "when"), (std::vector<float>{1}));
}

TEST(TimeColumns, FollowedAppendsUseTheSharedOrigin) {
  CSVSource source{"followed.csv", {"when", "v"}};
  source.Times = {{"when", "auto"}};
  // The chart's origin, from the files loaded at once.
  auto origin = std::make_shared<graph::FollowedOrigin>(Stamp("2020-06-01"));
  graph::FollowParse parse(source, origin);
  graph::FollowBatch batch;
  // The chunk ends inside the second line's stamp. The parser has to hold that piece until the
  // next Feed completes the line, or the row would be lost or misread.
  parse.Feed("2020-06-02 00:00:01,1\n2020-06-02 00:0", batch);
  parse.Feed("0:02,2\nnope,3\n", batch);
  ASSERT_EQ(batch.columns.size(), 2u);
  ASSERT_EQ(batch.columns[0].size(), 3u);
  // One day and one second after the shared origin of 1 June, although this follower's own first
  // stamp is on 2 June.
  EXPECT_EQ(batch.columns[0][0], 86401.0f);
  EXPECT_EQ(batch.columns[0][1], 86402.0f);
  EXPECT_TRUE(std::isnan(batch.columns[0][2]));
  EXPECT_EQ(batch.columns[1], (std::vector<float>{1, 2, 3}));
  EXPECT_EQ(batch.Lines(), 3u);

  // Without one, the first stamp a follower reads sets it for all.
  auto pending = std::make_shared<graph::FollowedOrigin>(std::nullopt);
  // Both parsers hold the same pending origin, so the order of the two Feed calls below decides
  // it: first reads 2 June and fixes that day.
  graph::FollowParse first(source, pending), second(source, pending);
  graph::FollowBatch a, b;
  first.Feed("2020-06-02 12:00,1\n", a);
  second.Feed("2020-06-01 12:00,1\n", b);
  EXPECT_EQ(pending->Get(), Stamp("2020-06-02"));
  EXPECT_EQ(a.columns[0], (std::vector<float>{43200}));
  // Noon on 1 June is 12 hours before the origin already set. An earlier stamp gives a negative
  // value and does not move the origin, which would shift the values already handed out.
  EXPECT_EQ(b.columns[0], (std::vector<float>{-43200}));
  // These times still wait for an origin, as the pending flag says; taking the followers' origin
  // fills in the day and clears the flag.
  graph::SeriesTimes times{.origin = 0, .names = {"when"}, .originPending = true};
  graph::TakeFollowedOrigin(times, *pending);
  EXPECT_EQ(times.origin, Stamp("2020-06-02"));
  EXPECT_FALSE(times.originPending);
}

}  // namespace
