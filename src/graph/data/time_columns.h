// Time columns of CSV sources: the fields a source's Times names are read
// as time stamps (time_stamp.h) instead of numbers. While a file loads, a
// time column keeps each stamp whole, 64 bits in two float slots of its
// column, as the chart's origin is known only once every source is read;
// then every time column of the chart becomes seconds from that one origin
// (SettleTimes), each rounded once from the exact stamp. Pure logic, no GL.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "graph/data/config.h"
#include "graph/data/series.h"
#include "graph/data/series_times.h"
#include "korvo/result.h"

namespace graph {

// Refuses a Times format that IsTimeFormat does not take:
// "CSVSources[<i>].Times.<name>: not a time format: <format>" (escaped).
korvo::Status CheckTimeFormats(const Config& config);

// A stamp that is missing: a field that does not read as a time, or a
// line without the field. It becomes NaN.
inline constexpr std::int64_t kNoStamp = std::numeric_limits<std::int64_t>::min();

// A time column holds kStampSlots float slots per value while it loads.
inline constexpr std::size_t kStampSlots = 2;

// The bits of stamp in the two slots at slots, and back.
inline void PackStamp(std::int64_t stamp, float* slots) { std::memcpy(slots, &stamp, sizeof stamp); }
inline std::int64_t UnpackStamp(const float* slots) {
  std::int64_t stamp;
  std::memcpy(&stamp, slots, sizeof stamp);
  return stamp;
}

// The time fields of one load, by field position.
class TimeFields {
 public:
  // Looks up each of names (by field position) in source.Times.
  void Set(const CSVSource& source, const std::vector<std::string>& names);
  // Whether the column name holds times in source.
  static bool IsTimeName(const CSVSource& source, const std::string& name);

  // Whether any position holds times.
  bool Any() const { return any_; }
  // The format of position k, or nullptr when k holds no time.
  const std::string* FormatAt(std::size_t k) const { return k < formats_.size() ? formats_[k] : nullptr; }
  // The stamp of field [first, last) at position k (which holds times), or
  // kNoStamp.
  std::int64_t Read(std::size_t k, const char* first, const char* last) const;

  // True the first time position k fails, so that each column names only
  // its first such line.
  bool FirstFailure(std::size_t k);
  // Forgets the failures (a run of lines started over).
  void ForgetFailures() { failed_.assign(failed_.size(), false); }

 private:
  std::vector<const std::string*> formats_;  // by field position
  std::vector<bool> failed_;                 // by field position
  bool any_ = false;
};

// "<file>: line <n> col <k>: not a time for format <format>" (file and
// format escaped).
std::string NotATimeMessage(const std::string& file, std::int64_t line, std::size_t column, const std::string& format);

// A time column loaded from a CSV file whose stamps wait for the chart's
// origin: data stays empty and stamps holds kStampSlots slots per value
// until SettleTimes turns them into seconds in data.
class PendingTimeSeries : public DataSeriesArr {
 public:
  explicit PendingTimeSeries(std::vector<float> slots) : stamps(std::move(slots)) {}
  std::vector<float> stamps;
  bool settled = false;
};

// The stamp seconds from origin in single precision, rounded once from
// the exact difference (to nearest, ties to even); NaN for kNoStamp.
float SecondsFrom(std::int64_t stamp, std::int64_t origin);

// The whole UTC day that holds stamp (its midnight).
std::int64_t DayOf(std::int64_t stamp);

// The first stamp that is not missing of packed stamps, if any.
std::optional<std::int64_t> FirstStamp(const std::vector<float>& slots);

// Turns every PendingTimeSeries of data into seconds from the chart's
// origin and gives the origin with the names of the time series: the
// earliest first stamp of all of them, rounded down to a whole day; or
// keep, when given, if that is the same day or every stamp lies within
// 2^23 s of keep (a reload keeps its origin while the data still fits it).
// The names also take the time columns of config's followed sources whose
// series data holds (FollowedSeries), which get their stamps later
// (follow_parse.h). With time series but no stamp and no keep, the origin
// is left to the first followed stamp (originPending).
SeriesTimes SettleTimes(SeriesMap& data, const Config& config, std::optional<std::int64_t> keep);

// The origin a reload keeps: that of times when it holds time series whose
// origin is set.
std::optional<std::int64_t> OriginToKeep(const SeriesTimes& times);

// Replaces the packed stamps (kStampSlots slots per value) of slots from
// index from on by their seconds from origin, in place; that part then
// holds one value per stamp.
void StampsToSeconds(std::vector<float>& slots, std::int64_t origin, std::size_t from = 0);

// The origin that followed files' stamps count from, shared by the
// followers of one chart: the chart's, or, while the chart has none
// (SeriesTimes::originPending), the day of the first stamp any of them
// reads. Thread-safe.
class FollowedOrigin {
 public:
  explicit FollowedOrigin(std::optional<std::int64_t> origin) : origin_(origin) {}
  // The origin; set to the day of stamp if there is none yet.
  std::int64_t Settle(std::int64_t stamp);
  std::optional<std::int64_t> Get() const;

 private:
  mutable std::mutex mutex_;
  std::optional<std::int64_t> origin_;
};

// The origin followers start from for times (nothing while it is pending).
std::optional<std::int64_t> FollowStartOrigin(const SeriesTimes& times);

// Takes a followed origin that was set meanwhile into times.
void TakeFollowedOrigin(SeriesTimes& times, const FollowedOrigin& origin);

// Turns the time columns among columns (by names, the distinct column
// names of source) from index from on into seconds from the followed
// origin: the new values of a followed file.
void FollowedStampsToSeconds(const CSVSource& source, const std::vector<std::string>& names,
                             std::vector<std::vector<float>>& columns, const std::vector<std::size_t>& from,
                             FollowedOrigin& origin);

}  // namespace graph
