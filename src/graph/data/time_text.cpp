// A time series' value as an ISO 8601 date-time. The float's exact value is
// turned into integer nanoseconds before anything is rounded, so the text
// is the nearest one of its precision to what the value holds.
#include "graph/data/time_text.h"

#include <cmath>
#include <cstdio>

#include "graph/data/time_stamp.h"

namespace graph {

namespace {

__extension__ typedef __int128 Wide;

constexpr Wide kSecond = 1000000000;
constexpr Wide kDay = 86400 * kSecond;

Wide FloorDiv(Wide a, Wide b) {
  const Wide q = a / b;
  return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

// The exact value of seconds in nanoseconds, rounded to the nearest one
// (halves away from zero); |seconds| < 2^62.
Wide ExactNanoseconds(float seconds) {
  int exponent = 0;
  const double fraction = std::frexp(double(seconds), &exponent);
  // seconds = mantissa * 2^shift exactly, the mantissa an integer.
  const Wide mantissa = Wide(std::ldexp(fraction, 24));
  const int shift = exponent - 24;
  if (shift >= 0) return (mantissa << shift) * kSecond;
  if (shift <= -100) return 0;
  const Wide scaled = mantissa * kSecond;
  const Wide half = Wide(1) << (-shift - 1);
  return scaled >= 0 ? (scaled + half) >> -shift : -((-scaled + half) >> -shift);
}

// The unit the text ends at, in nanoseconds, and the fraction digits it has.
struct Precision {
  Wide unit;
  int digits;  // -1: no seconds
};

Precision PrecisionAt(float seconds) {
  const float magnitude = std::fabs(seconds);
  const double step = double(std::nextafter(magnitude, INFINITY)) - double(magnitude);
  if (step >= 60) return {60 * kSecond, -1};
  if (step >= 1) return {kSecond, 0};
  if (step >= 1e-3) return {kSecond / 1000, 3};
  if (step >= 1e-6) return {kSecond / 1000000, 6};
  return {1, 9};
}

}  // namespace

std::optional<std::string> IsoDateTime(std::int64_t origin, float seconds) {
  if (!(std::fabs(seconds) < 0x1p62f)) return std::nullopt;
  const Precision precision = PrecisionAt(seconds);
  const Wide time = Wide(origin) + ExactNanoseconds(seconds);
  const Wide rounded = FloorDiv(time + precision.unit / 2, precision.unit) * precision.unit;
  const Wide days = FloorDiv(rounded, kDay);
  const long long ofDay = static_cast<long long>(rounded - days * kDay);
  constexpr long long kNanos = 1000000000;
  const CivilTime date = CivilFromDays(static_cast<std::int64_t>(days));

  char text[96];
  const long long year = static_cast<long long>(date.year);
  int length = std::snprintf(text, sizeof text, "%s%04lld-%02d-%02dT%02lld:%02lld", year < 0 ? "-" : "",
                             year < 0 ? -year : year, date.month, date.day, ofDay / (3600 * kNanos),
                             ofDay / (60 * kNanos) % 60);
  std::string out(text, size_t(length));
  if (precision.digits < 0) return out;
  length = std::snprintf(text, sizeof text, ":%02lld.%09lld", ofDay / kNanos % 60, ofDay % kNanos);
  std::string clock(text, size_t(length));
  clock.resize(4 + size_t(precision.digits));
  while (clock.size() > 4 && clock.ends_with("000")) clock.resize(clock.size() - 3);
  if (clock.back() == '.') clock.pop_back();
  return out + clock;
}

}  // namespace graph
