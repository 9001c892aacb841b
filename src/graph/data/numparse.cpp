// The number grammar of CSV fields. The grammar is checked here in one pass.
// Decimal numbers of up to 19 digits and small exponents, by far
// the most common fields, are converted on the way: their mantissa and power
// of ten are exact doubles, so one double operation gives the correctly
// rounded double, and rounding that to single precision is correct unless it
// lands exactly halfway between two floats (then, and for everything else,
// korvo::RoundToFloat converts, the rounding the JSON decoders share). It is
// handed only text the grammar has accepted (underscores removed, sign and
// 0x prefix taken off).
#include "graph/data/numparse.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "korvo/number.h"

namespace graph {

namespace {

bool IsDecimalDigit(char c) { return static_cast<unsigned char>(c - '0') < 10; }

bool IsHexDigit(char c) {
  return IsDecimalDigit(c) || static_cast<unsigned char>((c | 0x20) - 'a') < 6;
}

// Scans a run of digits from p, with single underscores between two of them.
// Adds the digits to count; sets underscores when one was skipped.
template <bool Hex>
const char* ScanDigits(const char* p, const char* last, int& count, bool& underscores) {
  auto isDigit = [](char c) { return Hex ? IsHexDigit(c) : IsDecimalDigit(c); };
  bool inRun = false;
  for (;;) {
    while (p != last && isDigit(*p)) {
      ++p;
      ++count;
      inRun = true;
    }
    if (inRun && p != last && *p == '_' && p + 1 != last && isDigit(p[1])) {
      underscores = true;
      ++p;
      continue;
    }
    return p;
  }
}

// Scans a hexadecimal mantissa and its exponent (the 0x already behind p).
// Returns where the number ends, or nullptr when the text breaks the grammar.
const char* ScanHex(const char* p, const char* last, bool& underscores) {
  int mantissaDigits = 0;
  p = ScanDigits<true>(p, last, mantissaDigits, underscores);
  if (p != last && *p == '.') p = ScanDigits<true>(p + 1, last, mantissaDigits, underscores);
  if (mantissaDigits == 0 || p == last || (*p | 0x20) != 'p') return nullptr;
  ++p;
  if (p != last && (*p == '+' || *p == '-')) ++p;
  int exponentDigits = 0;
  p = ScanDigits<false>(p, last, exponentDigits, underscores);
  return exponentDigits == 0 ? nullptr : p;
}

// A decimal number as scanned: value = mantissa * 10^exponent when digits
// is at most 19 (leading zeros included); with more, mantissa has wrapped
// and only from_chars can convert it.
struct Decimal {
  uint64_t mantissa = 0;
  int digits = 0;
  long exponent = 0;
  bool underscores = false;
};

// Scans a run of decimal digits into number.
const char* ScanMantissa(const char* p, const char* last, Decimal& number) {
  uint64_t mantissa = number.mantissa;
  for (;;) {
    const char* run = p;
    for (; p != last && IsDecimalDigit(*p); ++p) mantissa = mantissa * 10 + static_cast<unsigned>(*p - '0');
    number.digits += static_cast<int>(p - run);
    if (p != run && p != last && *p == '_' && p + 1 != last && IsDecimalDigit(p[1])) {
      number.underscores = true;
      ++p;
      continue;
    }
    number.mantissa = mantissa;
    return p;
  }
}

// Scans a decimal mantissa and optional exponent. Returns where the number
// ends, or nullptr when the text breaks the grammar.
const char* ScanDecimal(const char* p, const char* last, Decimal& number) {
  p = ScanMantissa(p, last, number);
  if (p != last && *p == '.') {
    int wholeDigits = number.digits;
    p = ScanMantissa(p + 1, last, number);
    number.exponent = wholeDigits - number.digits;
  }
  if (number.digits == 0) return nullptr;
  if (p == last || (*p | 0x20) != 'e') return p;
  ++p;
  bool negative = false;
  if (p != last && (*p == '+' || *p == '-')) negative = *p++ == '-';
  long exponent = 0;
  for (;;) {
    const char* run = p;
    for (; p != last && IsDecimalDigit(*p); ++p) exponent = std::min(exponent * 10 + (*p - '0'), 1'000'000L);
    if (p == run) return nullptr;
    if (p != last && *p == '_' && p + 1 != last && IsDecimalDigit(p[1])) {
      number.underscores = true;
      ++p;
      continue;
    }
    break;
  }
  number.exponent += negative ? -exponent : exponent;
  return p;
}

// The exactly representable powers of ten in a double.
constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                   1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The correctly rounded single value of number, when one double operation
// gets it; false sends the number to from_chars.
bool FastConvert(const Decimal& number, float& out) {
  if (number.digits > 19) return false;
  if (number.mantissa == 0) {
    out = 0;
    return true;
  }
  if (number.mantissa > (uint64_t(1) << 53) || number.exponent < -22 || number.exponent > 22) return false;
  double mantissa = static_cast<double>(number.mantissa);
  double value = number.exponent < 0 ? mantissa / kPowersOfTen[-number.exponent]
                                     : mantissa * kPowersOfTen[number.exponent];
  // Outside the normal single range rounding differs (denormals, overflow).
  if (value < std::numeric_limits<float>::min() || value > std::numeric_limits<float>::max()) return false;
  // Exactly halfway between two floats: the double may have been rounded
  // onto the tie from either side.
  if ((std::bit_cast<uint64_t>(value) & 0x1FFFFFFF) == 0x10000000) return false;
  out = static_cast<float>(value);
  return true;
}

// Converts grammar-checked text (no sign, no prefix, no underscores).
bool Convert(const char* first, const char* last, bool hex, float& out) {
  return korvo::RoundToFloat(std::string_view(first, last - first), hex, out);
}

// Converts grammar-checked text from which underscores are still to be taken.
bool ConvertWithoutUnderscores(const char* first, const char* last, bool hex, float& out) {
  std::string digits;
  digits.reserve(last - first);
  for (const char* c = first; c != last; ++c)
    if (*c != '_') digits += *c;
  return Convert(digits.data(), digits.data() + digits.size(), hex, out);
}

bool EqualsLowercase(const char* first, const char* last, std::string_view word) {
  if (static_cast<size_t>(last - first) != word.size()) return false;
  for (size_t i = 0; i < word.size(); ++i)
    if ((first[i] | 0x20) != word[i]) return false;
  return true;
}

// Ends a field at a fixed byte: a comma, or a configured separator.
struct SeparatorByte {
  char byte;
  bool operator()(char c) const { return c == byte; }
  const char* Find(const char* first, const char* last) const {
    const void* found = std::memchr(first, byte, last - first);
    return found ? static_cast<const char*>(found) : last;
  }
};

template <class Separator>
bool EndsField(const char* p, const char* last, Separator separator) {
  return p == last || separator(*p);
}

template <class Separator>
FieldParse ParseFieldAt(const char* first, const char* last, Separator separator) {
  const char* p = first;
  bool sign = false, negative = false;
  if (p != last && (*p == '+' || *p == '-')) {
    sign = true;
    negative = *p++ == '-';
  }
  float value = 0;
  bool ok;
  const char* stop;
  if (p != last && ((*p | 0x20) == 'i' || (*p | 0x20) == 'n')) {
    stop = separator.Find(p, last);
    if (EqualsLowercase(p, stop, "inf") || EqualsLowercase(p, stop, "infinity")) {
      return {stop, true, negative ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::infinity()};
    }
    if (!sign && EqualsLowercase(p, stop, "nan")) return {stop, true, std::numeric_limits<float>::quiet_NaN()};
    return {stop, false, 0};
  }
  if (last - p >= 2 && p[0] == '0' && (p[1] | 0x20) == 'x') {
    bool underscores = false;
    stop = ScanHex(p + 2, last, underscores);
    if (stop == nullptr || !EndsField(stop, last, separator)) return {separator.Find(stop ? stop : p, last), false, 0};
    ok = underscores ? ConvertWithoutUnderscores(p + 2, stop, true, value) : Convert(p + 2, stop, true, value);
  } else {
    Decimal number;
    stop = ScanDecimal(p, last, number);
    if (stop == nullptr || !EndsField(stop, last, separator)) return {separator.Find(stop ? stop : p, last), false, 0};
    ok = FastConvert(number, value) ||
         (number.underscores ? ConvertWithoutUnderscores(p, stop, false, value) : Convert(p, stop, false, value));
  }
  if (!ok) return {stop, false, 0};
  return {stop, true, negative ? -value : value};
}

}  // namespace

const char* FieldEnd(const char* first, const char* last) { return SeparatorByte{','}.Find(first, last); }

FieldParse ParseField(const char* first, const char* last) { return ParseFieldAt(first, last, SeparatorByte{','}); }

FieldParse ParseField(const char* first, const char* last, char separator) {
  return ParseFieldAt(first, last, SeparatorByte{separator});
}

std::optional<float> ParseNumber(std::string_view text) {
  const char* last = text.data() + text.size();
  FieldParse field = ParseField(text.data(), last);
  if (!field.ok || field.end != last) return std::nullopt;
  return field.value;
}

}  // namespace graph
