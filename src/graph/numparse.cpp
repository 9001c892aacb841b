// The number grammar of CSV fields. The grammar is checked here in one pass;
// the conversion itself, with its correct rounding, is std::from_chars, which
// is handed only text that the grammar has accepted (underscores removed,
// sign and 0x prefix taken off) and whose range report is then sorted into
// overflow (a failure) and underflow (a signed zero).
#include "graph/numparse.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>
#include <string>
#include <system_error>

namespace graph {

namespace {

bool IsDecimalDigit(char c) { return static_cast<unsigned char>(c - '0') < 10; }

bool IsHexDigit(char c) {
  return IsDecimalDigit(c) || static_cast<unsigned char>((c | 0x20) - 'a') < 6;
}

int HexDigitValue(char c) { return IsDecimalDigit(c) ? c - '0' : (c | 0x20) - 'a' + 10; }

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

// Scans the mantissa and exponent of a number whose sign and (for hex) 0x
// prefix are already behind p. Returns where the number ends, or nullptr
// when the text breaks the grammar before that.
template <bool Hex>
const char* ScanNumber(const char* p, const char* last, bool& underscores) {
  int mantissaDigits = 0;
  p = ScanDigits<Hex>(p, last, mantissaDigits, underscores);
  if (p != last && *p == '.') p = ScanDigits<Hex>(p + 1, last, mantissaDigits, underscores);
  if (mantissaDigits == 0) return nullptr;
  if (p == last || (*p | 0x20) != (Hex ? 'p' : 'e')) return Hex ? nullptr : p;
  ++p;
  if (p != last && (*p == '+' || *p == '-')) ++p;
  int exponentDigits = 0;
  p = ScanDigits<false>(p, last, exponentDigits, underscores);
  return exponentDigits == 0 ? nullptr : p;
}

// Whether a number that from_chars found out of range is too large (rather
// than too small). text is grammar-checked, without sign, prefix or
// underscores. Only the order of magnitude matters: overflow starts at about
// 10^38 (2^128), underflow below about 10^-45 (2^-149).
bool IsTooLarge(std::string_view text, bool hex) {
  const long digitWeight = hex ? 4 : 1;  // powers of the exponent's base per digit
  long lead = 0;                         // exponent of the leading non-zero digit
  bool seenNonZero = false, afterPoint = false;
  size_t i = 0;
  for (; i < text.size() && (text[i] | 0x20) != (hex ? 'p' : 'e'); ++i) {
    char c = text[i];
    if (c == '.') {
      afterPoint = true;
    } else if (!seenNonZero && HexDigitValue(c) != 0) {
      seenNonZero = true;
      if (afterPoint) lead -= digitWeight;
    } else if (seenNonZero != afterPoint) {
      lead += seenNonZero ? digitWeight : -digitWeight;
    }
  }
  long exponent = 0;
  if (i < text.size()) {
    ++i;
    bool negative = false;
    if (text[i] == '+' || text[i] == '-') negative = text[i++] == '-';
    for (; i < text.size(); ++i) exponent = std::min(exponent * 10 + (text[i] - '0'), 1'000'000'000L);
    if (negative) exponent = -exponent;
  }
  return lead + exponent >= 0;
}

// Converts grammar-checked text (no sign, no prefix, no underscores).
bool Convert(const char* first, const char* last, bool hex, bool negative, float& out) {
  float value = 0;
  auto [stop, ec] = std::from_chars(first, last, value, hex ? std::chars_format::hex : std::chars_format::general);
  if (stop != last) return false;
  if (ec == std::errc::result_out_of_range) {
    if (IsTooLarge(std::string_view(first, last - first), hex)) return false;
    value = 0;
  } else if (ec != std::errc()) {
    return false;
  }
  out = negative ? -value : value;
  return true;
}

bool EqualsLowercase(const char* first, const char* last, std::string_view word) {
  if (static_cast<size_t>(last - first) != word.size()) return false;
  for (size_t i = 0; i < word.size(); ++i)
    if ((first[i] | 0x20) != word[i]) return false;
  return true;
}

const char* FieldEnd(const char* p, const char* last) {
  const void* comma = std::memchr(p, ',', last - p);
  return comma ? static_cast<const char*>(comma) : last;
}

}  // namespace

FieldParse ParseField(const char* first, const char* last) {
  const char* p = first;
  bool sign = false, negative = false;
  if (p != last && (*p == '+' || *p == '-')) {
    sign = true;
    negative = *p++ == '-';
  }
  if (p != last && ((*p | 0x20) == 'i' || (*p | 0x20) == 'n')) {
    const char* end = FieldEnd(p, last);
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    if (EqualsLowercase(p, end, "inf") || EqualsLowercase(p, end, "infinity"))
      return {end, true, negative ? -kInfinity : kInfinity};
    if (!sign && EqualsLowercase(p, end, "nan")) return {end, true, std::numeric_limits<float>::quiet_NaN()};
    return {end, false, 0};
  }
  bool hex = last - p >= 2 && p[0] == '0' && (p[1] | 0x20) == 'x';
  const char* body = hex ? p + 2 : p;
  bool underscores = false;
  const char* stop = hex ? ScanNumber<true>(body, last, underscores) : ScanNumber<false>(body, last, underscores);
  if (stop == nullptr || (stop != last && *stop != ',')) return {FieldEnd(stop ? stop : body, last), false, 0};

  FieldParse result{stop, false, 0};
  if (!underscores) {
    result.ok = Convert(body, stop, hex, negative, result.value);
  } else {
    std::string digits;
    digits.reserve(stop - body);
    for (const char* c = body; c != stop; ++c)
      if (*c != '_') digits += *c;
    result.ok = Convert(digits.data(), digits.data() + digits.size(), hex, negative, result.value);
  }
  if (!result.ok) result.value = 0;
  return result;
}

std::optional<float> ParseNumber(std::string_view text) {
  const char* last = text.data() + text.size();
  FieldParse field = ParseField(text.data(), last);
  if (!field.ok || field.end != last) return std::nullopt;
  return field.value;
}

}  // namespace graph
