// Time stamps: the UTC calendar by day counts, and the readers of the time
// formats. Every reader fills the same record of date and time fields, which
// one function checks and turns into nanoseconds, so the formats share their
// range checks. Sums are taken in 128 bits and checked once at the end, so a
// zone offset may carry a moment near the ends of the 64-bit range back in.
#include "graph/data/time_stamp.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <limits>

namespace graph {

namespace {

__extension__ typedef __int128 Wide;

constexpr std::int64_t kNanosPerSecond = 1000000000;
constexpr std::int64_t kSecondsPerDay = 86400;
// Years beyond these lie far outside the 64-bit nanosecond range; the day
// arithmetic is kept away from sizes where it could overflow.
constexpr std::int64_t kYearLimit = 1000000;

bool IsDigit(char c) { return static_cast<unsigned char>(c - '0') < 10; }

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c; }

// Division and remainder rounding toward minus infinity.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  const std::int64_t q = a / b;
  return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

std::int64_t FloorMod(std::int64_t a, std::int64_t b) { return a - FloorDiv(a, b) * b; }

constexpr std::array<std::string_view, 12> kMonthNames = {
    "january", "february", "march",     "april",   "may",      "june",
    "july",    "august",   "september", "october", "november", "december"};

// The date and time fields a stamp names, before they are checked.
struct Fields {
  std::int64_t year = 1970;
  std::int64_t month = 1;
  std::int64_t day = 1;
  std::int64_t yearDay = 0;  // 0: not given
  bool monthGiven = false;
  bool dayGiven = false;
  std::int64_t hour = 0;
  std::int64_t minute = 0;
  std::int64_t second = 0;
  std::int64_t nanosecond = 0;
  std::int64_t offsetMinutes = 0;  // east of UTC
  int meridiem = -1;               // -1: none, 0: AM, 1: PM
};

// Reading position in a stamp's text.
class Cursor {
 public:
  explicit Cursor(std::string_view text) : text_(text) {}

  bool AtEnd() const { return pos_ == text_.size(); }
  char Peek() const { return AtEnd() ? '\0' : text_[pos_]; }

  // Takes c if it stands next.
  bool Take(char c) {
    if (Peek() != c || AtEnd()) return false;
    ++pos_;
    return true;
  }

  // Takes minDigits to maxDigits decimal digits, as many as stand there;
  // digits tells how many were taken.
  bool Number(int minDigits, int maxDigits, std::int64_t& value, int* digits = nullptr) {
    int count = 0;
    value = 0;
    while (count < maxDigits && IsDigit(Peek())) {
      value = value * 10 + (text_[pos_] - '0');
      ++pos_;
      ++count;
    }
    if (digits != nullptr) *digits = count;
    return count >= minDigits;
  }

  // A fraction of a second: 1 to 9 digits, as nanoseconds.
  bool Fraction(std::int64_t& nanos) {
    int digits = 0;
    if (!Number(1, 9, nanos, &digits)) return false;
    for (int i = digits; i < 9; ++i) nanos *= 10;
    return true;
  }

  // Z, or a sign and hh, hh:mm or hhmm: minutes east of UTC.
  bool Zone(std::int64_t& offsetMinutes) {
    if (Take('Z') || Take('z')) {
      offsetMinutes = 0;
      return true;
    }
    const char sign = Peek();
    if (sign != '+' && sign != '-') return false;
    ++pos_;
    std::int64_t hours = 0;
    std::int64_t minutes = 0;
    if (!Number(2, 2, hours)) return false;
    if (Take(':')) {
      if (!Number(2, 2, minutes)) return false;
    } else if (IsDigit(Peek())) {
      if (!Number(2, 2, minutes)) return false;
    }
    if (hours > 23 || minutes > 59) return false;
    offsetMinutes = (sign == '-' ? -1 : 1) * (hours * 60 + minutes);
    return true;
  }

  // A month's full name or its first three letters, in any letter case.
  bool MonthName(std::int64_t& month) {
    for (std::size_t length : {std::size_t{0}, std::size_t{3}}) {
      for (std::size_t m = 0; m < kMonthNames.size(); ++m) {
        const std::string_view name =
            length == 0 ? kMonthNames[m] : kMonthNames[m].substr(0, length);
        if (MatchesFolded(name)) {
          pos_ += name.size();
          month = static_cast<std::int64_t>(m) + 1;
          return true;
        }
      }
    }
    return false;
  }

  // AM or PM in any letter case.
  bool Meridiem(int& meridiem) {
    if (MatchesFolded("am")) meridiem = 0;
    else if (MatchesFolded("pm")) meridiem = 1;
    else return false;
    pos_ += 2;
    return true;
  }

 private:
  // Whether the lower-case word stands next, in any letter case.
  bool MatchesFolded(std::string_view word) const {
    if (text_.size() - pos_ < word.size()) return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
      if (Lower(text_[pos_ + i]) != word[i]) return false;
    }
    return true;
  }

  std::string_view text_;
  std::size_t pos_ = 0;
};

// A two-digit year as strftime's %y writes it: 69-99 are 19xx, 00-68 20xx.
std::int64_t PivotYear(std::int64_t twoDigits) {
  return twoDigits >= 69 ? 1900 + twoDigits : 2000 + twoDigits;
}

// Checks the fields and gives their moment in nanoseconds.
std::optional<std::int64_t> Compose(Fields fields) {
  if (fields.meridiem >= 0) {
    if (fields.hour < 1 || fields.hour > 12) return std::nullopt;
    fields.hour = fields.hour % 12 + (fields.meridiem == 1 ? 12 : 0);
  }
  if (fields.year < -kYearLimit || fields.year > kYearLimit) return std::nullopt;
  if (fields.yearDay != 0) {
    const std::int64_t length = IsLeapYear(fields.year) ? 366 : 365;
    if (fields.yearDay < 1 || fields.yearDay > length) return std::nullopt;
    const CivilTime date = CivilFromDays(DaysFromCivil(fields.year, 1, 1) + fields.yearDay - 1);
    if (fields.monthGiven && fields.month != date.month) return std::nullopt;
    if (fields.dayGiven && fields.day != date.day) return std::nullopt;
    fields.month = date.month;
    fields.day = date.day;
  }
  if (fields.month < 1 || fields.month > 12) return std::nullopt;
  CivilTime civil;
  civil.year = fields.year;
  civil.month = static_cast<int>(fields.month);
  if (fields.day < 1 || fields.day > DaysInMonth(fields.year, civil.month)) return std::nullopt;
  if (fields.hour > 23 || fields.minute > 59 || fields.second > 59) return std::nullopt;
  const Wide seconds = static_cast<Wide>(DaysFromCivil(fields.year, civil.month, static_cast<int>(fields.day))) *
                           kSecondsPerDay +
                       fields.hour * 3600 + fields.minute * 60 + fields.second - fields.offsetMinutes * 60;
  const Wide nanos = seconds * kNanosPerSecond + fields.nanosecond;
  if (nanos < std::numeric_limits<std::int64_t>::min() || nanos > std::numeric_limits<std::int64_t>::max()) {
    return std::nullopt;
  }
  return static_cast<std::int64_t>(nanos);
}

// hh:mm, then optionally :ss and .fraction, then optionally a zone.
bool ReadClock(Cursor& cursor, Fields& fields) {
  if (!cursor.Number(1, 2, fields.hour) || !cursor.Take(':') || !cursor.Number(2, 2, fields.minute)) {
    return false;
  }
  if (cursor.Take(':')) {
    if (!cursor.Number(2, 2, fields.second)) return false;
    if (cursor.Take('.') && !cursor.Fraction(fields.nanosecond)) return false;
  }
  if (!cursor.AtEnd() && !cursor.Zone(fields.offsetMinutes)) return false;
  return cursor.AtEnd();
}

// What may follow a date under "auto": nothing, or T or a blank and a clock.
bool ReadAutoTail(Cursor& cursor, Fields& fields) {
  if (cursor.AtEnd()) return true;
  if (!cursor.Take('T') && !cursor.Take(' ')) return false;
  return ReadClock(cursor, fields);
}

std::optional<std::int64_t> ParseAuto(std::string_view text) {
  Cursor cursor(text);
  Fields fields;
  int digits = 0;
  std::int64_t first = 0;
  if (!cursor.Number(1, 4, first, &digits)) return std::nullopt;
  if (digits == 4) {
    // 2010-01-01..., 2010/01/01... or the month 2003-09.
    fields.year = first;
    const char separator = cursor.Peek();
    if (separator != '-' && separator != '/') return std::nullopt;
    cursor.Take(separator);
    if (!cursor.Number(1, 2, fields.month)) return std::nullopt;
    if (cursor.AtEnd()) return Compose(fields);
    if (!cursor.Take(separator) || !cursor.Number(1, 2, fields.day)) return std::nullopt;
  } else {
    // 19-Sep-03 or 19-Sep-2003.
    if (digits > 2) return std::nullopt;
    fields.day = first;
    if (!cursor.Take('-') || !cursor.MonthName(fields.month) || !cursor.Take('-')) return std::nullopt;
    if (!cursor.Number(2, 4, fields.year, &digits) || digits == 3) return std::nullopt;
    if (digits == 2) fields.year = PivotYear(fields.year);
  }
  if (!ReadAutoTail(cursor, fields)) return std::nullopt;
  return Compose(fields);
}

// A count in units of unitNanos (a power of ten) since the epoch, exactly.
std::optional<std::int64_t> ParseCount(std::string_view text, std::int64_t unitNanos) {
  std::size_t pos = 0;
  bool negative = false;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
    negative = text[pos] == '-';
    ++pos;
  }
  // Values beyond this already lie outside 64 bits; stop growing there.
  constexpr Wide kCap = static_cast<Wide>(std::numeric_limits<std::int64_t>::max()) * 10;
  // Up to 18 digits fit 64 bits, whose arithmetic is cheaper; longer
  // counts go on in 128.
  std::int64_t shortWhole = 0;
  int digits = 0;
  for (; pos < text.size() && IsDigit(text[pos]) && digits < 18; ++pos, ++digits)
    shortWhole = shortWhole * 10 + (text[pos] - '0');
  Wide whole = shortWhole;
  for (; pos < text.size() && IsDigit(text[pos]); ++pos, ++digits) {
    if (whole < kCap) whole = whole * 10 + (text[pos] - '0');
  }
  Wide nanos = whole * unitNanos;
  if (pos < text.size() && text[pos] == '.') {
    ++pos;
    // The digits down to a nanosecond make one integer, scaled once: a
    // division per digit would cost more than the rest of the field.
    int unitDigits = 0;
    for (std::int64_t unit = unitNanos; unit > 1; unit /= 10) ++unitDigits;
    std::int64_t fraction = 0;
    int fractionDigits = 0;
    bool roundUp = false;
    for (; pos < text.size() && IsDigit(text[pos]); ++pos, ++digits) {
      const int digit = text[pos] - '0';
      if (fractionDigits < unitDigits) {
        fraction = fraction * 10 + digit;
        ++fractionDigits;
      } else if (fractionDigits == unitDigits) {
        // The first digit below a nanosecond rounds; the rest only need to be digits.
        roundUp = digit >= 5;
        ++fractionDigits;
      }
    }
    std::int64_t scale = 1;
    for (int i = std::min(fractionDigits, unitDigits); i < unitDigits; ++i) scale *= 10;
    nanos += fraction * scale + (roundUp ? 1 : 0);
  }
  if (digits == 0 || pos != text.size()) return std::nullopt;
  if (negative) nanos = -nanos;
  if (nanos < std::numeric_limits<std::int64_t>::min() || nanos > std::numeric_limits<std::int64_t>::max()) {
    return std::nullopt;
  }
  return static_cast<std::int64_t>(nanos);
}

// The nanoseconds of a unit format; nothing for any other format.
std::optional<std::int64_t> UnitNanos(std::string_view format) {
  if (format == "s") return kNanosPerSecond;
  if (format == "ms") return 1000000;
  if (format == "us") return 1000;
  if (format == "ns") return 1;
  return std::nullopt;
}

bool IsConversion(char c) {
  return std::string_view("YymbdjHMSfzp%").find(c) != std::string_view::npos;
}

bool IsValidPattern(std::string_view pattern) {
  bool anyConversion = false;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] != '%') continue;
    if (i + 1 == pattern.size() || !IsConversion(pattern[i + 1])) return false;
    anyConversion = anyConversion || pattern[i + 1] != '%';
    ++i;
  }
  return anyConversion;
}

// Reads text under a valid pattern.
std::optional<std::int64_t> ParsePattern(std::string_view text, std::string_view pattern) {
  Cursor cursor(text);
  Fields fields;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] != '%') {
      if (!cursor.Take(pattern[i])) return std::nullopt;
      continue;
    }
    bool ok = true;
    switch (pattern[++i]) {
      case 'Y': ok = cursor.Number(1, 4, fields.year); break;
      case 'y':
        ok = cursor.Number(1, 2, fields.year);
        fields.year = PivotYear(fields.year);
        break;
      case 'm':
        ok = cursor.Number(1, 2, fields.month);
        fields.monthGiven = true;
        break;
      case 'b':
        ok = cursor.MonthName(fields.month);
        fields.monthGiven = true;
        break;
      case 'd':
        ok = cursor.Number(1, 2, fields.day);
        fields.dayGiven = true;
        break;
      case 'j': ok = cursor.Number(1, 3, fields.yearDay) && fields.yearDay != 0; break;
      case 'H': ok = cursor.Number(1, 2, fields.hour); break;
      case 'M': ok = cursor.Number(1, 2, fields.minute); break;
      case 'S': ok = cursor.Number(1, 2, fields.second); break;
      case 'f': ok = cursor.Fraction(fields.nanosecond); break;
      case 'z': ok = cursor.Zone(fields.offsetMinutes); break;
      case 'p': ok = cursor.Meridiem(fields.meridiem); break;
      default: ok = cursor.Take('%'); break;
    }
    if (!ok) return std::nullopt;
  }
  if (!cursor.AtEnd()) return std::nullopt;
  return Compose(fields);
}

}  // namespace

bool IsLeapYear(std::int64_t year) { return FloorMod(year, 4) == 0 && (FloorMod(year, 100) != 0 || FloorMod(year, 400) == 0); }

int DaysInMonth(std::int64_t year, int month) {
  static constexpr std::array<int, 12> kDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  return kDays[month - 1] + ((month == 2 && IsLeapYear(year)) ? 1 : 0);
}

// Counts in 400-year eras of 146097 days, with years starting on 1 March so
// that the leap day ends a year.
std::int64_t DaysFromCivil(std::int64_t year, int month, int day) {
  const std::int64_t y = year - (month <= 2 ? 1 : 0);
  const std::int64_t era = FloorDiv(y, 400);
  const std::int64_t yearOfEra = y - era * 400;
  const std::int64_t shiftedMonth = month > 2 ? month - 3 : month + 9;
  const std::int64_t dayOfYear = (153 * shiftedMonth + 2) / 5 + day - 1;
  const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}

CivilTime CivilFromDays(std::int64_t days) {
  const std::int64_t shifted = days + 719468;
  const std::int64_t era = FloorDiv(shifted, 146097);
  const std::int64_t dayOfEra = shifted - era * 146097;
  const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const std::int64_t shiftedMonth = (5 * dayOfYear + 2) / 153;
  CivilTime civil;
  civil.day = static_cast<int>(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
  civil.month = static_cast<int>(shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);
  civil.year = yearOfEra + era * 400 + (civil.month <= 2 ? 1 : 0);
  return civil;
}

CivilTime CivilFromStamp(std::int64_t stamp) {
  const std::int64_t seconds = FloorDiv(stamp, kNanosPerSecond);
  const std::int64_t days = FloorDiv(seconds, kSecondsPerDay);
  const std::int64_t secondOfDay = seconds - days * kSecondsPerDay;
  CivilTime civil = CivilFromDays(days);
  civil.hour = static_cast<int>(secondOfDay / 3600);
  civil.minute = static_cast<int>(secondOfDay / 60 % 60);
  civil.second = static_cast<int>(secondOfDay % 60);
  // The remainder, not stamp - seconds * 1e9: that product overflows for
  // stamps within a second of the lowest 64-bit value.
  const std::int64_t remainder = stamp % kNanosPerSecond;
  civil.nanosecond = static_cast<int>(remainder < 0 ? remainder + kNanosPerSecond : remainder);
  return civil;
}

std::optional<std::int64_t> StampFromCivil(const CivilTime& civil) {
  if (civil.hour < 0 || civil.minute < 0 || civil.second < 0 || civil.nanosecond < 0 ||
      civil.nanosecond >= kNanosPerSecond) {
    return std::nullopt;
  }
  Fields fields;
  fields.year = civil.year;
  fields.month = civil.month;
  fields.day = civil.day;
  fields.hour = civil.hour;
  fields.minute = civil.minute;
  fields.second = civil.second;
  fields.nanosecond = civil.nanosecond;
  return Compose(fields);
}

bool IsTimeFormat(std::string_view format) {
  return format == "auto" || UnitNanos(format).has_value() || IsValidPattern(format);
}

std::optional<std::int64_t> ParseTimeStamp(std::string_view text, std::string_view format) {
  if (format == "auto") return ParseAuto(text);
  if (const std::optional<std::int64_t> unit = UnitNanos(format)) return ParseCount(text, *unit);
  if (!IsValidPattern(format)) return std::nullopt;
  return ParsePattern(text, format);
}

}  // namespace graph
