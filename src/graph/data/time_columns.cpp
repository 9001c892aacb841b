// Time columns: reading their fields, and settling them on the chart's
// origin.
#include "graph/data/time_columns.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "graph/data/followed_source.h"
#include "graph/data/time_stamp.h"
#include "korvo/escape.h"

namespace graph {

namespace {

constexpr std::int64_t kNanosPerSecond = 1'000'000'000;
constexpr std::int64_t kNanosPerDay = 86'400 * kNanosPerSecond;
// Within this many seconds of the origin a stamp is exact to the second.
constexpr std::int64_t kExactSeconds = std::int64_t{1} << 23;

// Of the neighbouring floats a and b (same sign, |a| < |b|), the one nearer
// to magnitude nanoseconds / 1e9, ties to the even one, exactly.
float NearerOf(float a, float b, unsigned __int128 magnitude) {
  // The midpoint as M * 2^(e - 64), exactly, M below 2^64.
  const long double mid = (static_cast<long double>(a) + static_cast<long double>(b)) / 2;
  int e = 0;
  const long double fraction = std::frexp(mid, &e);
  const auto m = static_cast<unsigned long long>(std::ldexp(fraction, 64));
  // Compare magnitude with mid * 1e9, both times 2^(64 - e): near the
  // midpoint both lie below 2^95.
  const unsigned __int128 left = magnitude << (64 - e);
  const unsigned __int128 right = static_cast<unsigned __int128>(m) * kNanosPerSecond;
  if (left < right) return a;
  if (left > right) return b;
  std::uint32_t bits;
  std::memcpy(&bits, &a, sizeof bits);
  return bits % 2 == 0 ? a : b;
}

// Whether every stamp of packed slots lies within kExactSeconds of origin.
bool AllNear(const std::vector<float>& slots, std::int64_t origin) {
  const __int128 reach = static_cast<__int128>(kExactSeconds) * kNanosPerSecond;
  for (std::size_t i = 0; i + 1 < slots.size(); i += kStampSlots) {
    const std::int64_t stamp = UnpackStamp(&slots[i]);
    if (stamp == kNoStamp) continue;
    const __int128 distance = static_cast<__int128>(stamp) - origin;
    if (distance > reach || distance < -reach) return false;
  }
  return true;
}

}  // namespace

korvo::Status CheckTimeFormats(const Config& config) {
  for (std::size_t i = 0; i < config.CSVSources.size(); ++i)
    for (const auto& [name, format] : config.CSVSources[i].Times)
      if (!IsTimeFormat(format))
        return korvo::Fail("CSVSources[" + std::to_string(i) + "].Times." + korvo::EscapeName(name) +
                           ": not a time format: " + korvo::EscapeName(format));
  return {};
}

void TimeFields::Set(const CSVSource& source, const std::vector<std::string>& names) {
  formats_.assign(names.size(), nullptr);
  any_ = false;
  for (std::size_t k = 0; k < names.size(); ++k) {
    auto found = source.Times.find(names[k]);
    if (names[k].empty() || found == source.Times.end()) continue;
    formats_[k] = &found->second;
    any_ = true;
  }
  failed_.assign(names.size(), false);
}

bool TimeFields::IsTimeName(const CSVSource& source, const std::string& name) {
  return !name.empty() && source.Times.contains(name);
}

std::int64_t TimeFields::Read(std::size_t k, const char* first, const char* last) const {
  return ParseTimeStamp(std::string_view(first, static_cast<std::size_t>(last - first)), *formats_[k])
      .value_or(kNoStamp);
}

bool TimeFields::FirstFailure(std::size_t k) {
  if (k >= failed_.size() || failed_[k]) return false;
  failed_[k] = true;
  return true;
}

std::string NotATimeMessage(const std::string& file, std::int64_t line, std::size_t column, const std::string& format) {
  return korvo::EscapeName(file) + ": line " + std::to_string(line) + " col " + std::to_string(column) +
         ": not a time for format " + korvo::EscapeName(format);
}

float SecondsFrom(std::int64_t stamp, std::int64_t origin) {
  if (stamp == kNoStamp) return std::numeric_limits<float>::quiet_NaN();
  const __int128 difference = static_cast<__int128>(stamp) - origin;
  if (difference == 0) return 0;
  const bool negative = difference < 0;
  const auto magnitude = static_cast<unsigned __int128>(negative ? -difference : difference);
  // Nearly exact in extended precision; the float it rounds to is right
  // unless the value lies next to a midpoint of two floats, which is then
  // settled exactly.
  // Most differences fit 63 bits, whose conversion is one instruction.
  const long double exact = magnitude < (static_cast<unsigned __int128>(1) << 63)
                                ? static_cast<long double>(static_cast<std::int64_t>(magnitude))
                                : static_cast<long double>(magnitude);
  const long double seconds = exact / 1e9L;
  float nearest = static_cast<float>(seconds);
  // The neighbour on the side of the value: nearest is positive and finite
  // (at least 1 ns, at most 2^64 ns), so the next bit pattern is the next
  // float.
  const auto bits = std::bit_cast<std::uint32_t>(nearest);
  const float other = std::bit_cast<float>(seconds > nearest ? bits + 1 : bits - 1);
  const long double mid = (static_cast<long double>(nearest) + static_cast<long double>(other)) / 2;
  if (std::fabs(seconds - mid) <= mid * 0x1p-58L)
    nearest = NearerOf(std::min(nearest, other), std::max(nearest, other), magnitude);
  return negative ? -nearest : nearest;
}

std::int64_t DayOf(std::int64_t stamp) {
  std::int64_t days = stamp / kNanosPerDay;
  if (stamp % kNanosPerDay < 0) --days;
  return days * kNanosPerDay;
}

std::optional<std::int64_t> FirstStamp(const std::vector<float>& slots) {
  for (std::size_t i = 0; i + 1 < slots.size(); i += kStampSlots)
    if (std::int64_t stamp = UnpackStamp(&slots[i]); stamp != kNoStamp) return stamp;
  return std::nullopt;
}

void StampsToSeconds(std::vector<float>& slots, std::int64_t origin, std::size_t from) {
  // Value i is read from its two slots before slot i is written, and later
  // values lie beyond both: the list is rewritten in place.
  const std::size_t count = (slots.size() - from) / kStampSlots;
  for (std::size_t i = 0; i < count; ++i)
    slots[from + i] = SecondsFrom(UnpackStamp(&slots[from + i * kStampSlots]), origin);
  slots.resize(from + count);
}

std::int64_t FollowedOrigin::Settle(std::int64_t stamp) {
  std::lock_guard lock(mutex_);
  if (!origin_) origin_ = DayOf(stamp);
  return *origin_;
}

std::optional<std::int64_t> FollowedOrigin::Get() const {
  std::lock_guard lock(mutex_);
  return origin_;
}

std::optional<std::int64_t> FollowStartOrigin(const SeriesTimes& times) {
  if (times.originPending) return std::nullopt;
  return times.origin;
}

void TakeFollowedOrigin(SeriesTimes& times, const FollowedOrigin& origin) {
  if (!times.originPending) return;
  if (std::optional<std::int64_t> set = origin.Get()) {
    times.origin = *set;
    times.originPending = false;
  }
}

void FollowedStampsToSeconds(const CSVSource& source, const std::vector<std::string>& names,
                             std::vector<std::vector<float>>& columns, const std::vector<std::size_t>& from,
                             FollowedOrigin& origin) {
  std::optional<std::int64_t> chosen = origin.Get();
  for (std::size_t i = 0; i < names.size() && i < columns.size(); ++i) {
    if (!TimeFields::IsTimeName(source, names[i])) continue;
    const std::size_t start = i < from.size() ? from[i] : 0;
    if (!chosen) {
      // The first stamp of all followed files sets the origin.
      std::vector<float> tail(columns[i].begin() + std::ptrdiff_t(start), columns[i].end());
      if (std::optional<std::int64_t> first = FirstStamp(tail)) chosen = origin.Settle(*first);
    }
    StampsToSeconds(columns[i], chosen.value_or(0), start);
  }
}

std::optional<std::int64_t> OriginToKeep(const SeriesTimes& times) {
  if (times.names.empty() || times.originPending) return std::nullopt;
  return times.origin;
}

SeriesTimes SettleTimes(SeriesMap& data, const Config& config, std::optional<std::int64_t> keep) {
  SeriesTimes times;
  std::vector<PendingTimeSeries*> pending;
  std::optional<std::int64_t> earliest;
  for (auto& [name, series] : data) {
    auto* column = dynamic_cast<PendingTimeSeries*>(series.get());
    if (column == nullptr || column->settled) continue;
    pending.push_back(column);
    times.names.insert(name);
    if (std::optional<std::int64_t> first = FirstStamp(column->stamps)) earliest = std::min(earliest.value_or(*first), *first);
  }
  for (std::size_t i = 0; i < config.CSVSources.size(); ++i) {
    const CSVSource& source = config.CSVSources[i];
    if (!Followed(config, source)) continue;
    for (const auto& [name, format] : source.Times) {
      auto found = data.find(name);
      auto* followed = found == data.end() ? nullptr : dynamic_cast<const FollowedSeries*>(found->second.get());
      if (followed && followed->source == i && followed->column != FollowedSeries::kRowNumbers) times.names.insert(name);
    }
  }
  const auto fits = [&](std::int64_t origin) {
    return std::all_of(pending.begin(), pending.end(),
                       [origin](const PendingTimeSeries* column) { return AllNear(column->stamps, origin); });
  };
  if (keep && (!earliest || DayOf(*earliest) == *keep || fits(*keep))) {
    times.origin = *keep;
  } else if (earliest) {
    times.origin = DayOf(*earliest);
  } else {
    times.originPending = !times.names.empty();
  }
  for (PendingTimeSeries* column : pending) {
    StampsToSeconds(column->stamps, times.origin);
    column->data = std::move(column->stamps);
    column->stamps = {};
    column->range = FiniteRangeOf(column->data);
    column->settled = true;
  }
  return times;
}

}  // namespace graph
