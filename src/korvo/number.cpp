// std::from_chars rounds; its range report is sorted here into overflow (a
// failure) and underflow (zero).
#include "korvo/number.h"

#include <algorithm>
#include <charconv>
#include <system_error>

namespace korvo {

namespace {

int DigitValue(char c) { return c >= '0' && c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; }

// Whether a number that from_chars found out of range is too large (rather
// than too small). Only the order of magnitude matters: overflow starts at
// about 10^38 (2^128), underflow below about 10^-45 (2^-149).
bool IsTooLarge(std::string_view text, bool hex) {
  const long digitWeight = hex ? 4 : 1;  // powers of the exponent's base per digit
  long lead = 0;                         // exponent of the leading non-zero digit
  bool seenNonZero = false, afterPoint = false;
  size_t i = 0;
  for (; i < text.size() && (text[i] | 0x20) != (hex ? 'p' : 'e'); ++i) {
    char c = text[i];
    if (c == '.') {
      afterPoint = true;
    } else if (!seenNonZero && DigitValue(c) != 0) {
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

}  // namespace

bool RoundToFloat(std::string_view text, bool hex, float& out) {
  const char* last = text.data() + text.size();
  float value = 0;
  auto [stop, ec] = std::from_chars(text.data(), last, value, hex ? std::chars_format::hex : std::chars_format::general);
  if (stop != last) return false;
  if (ec == std::errc::result_out_of_range) {
    if (IsTooLarge(text, hex)) return false;
    value = 0;
  } else if (ec != std::errc()) {
    return false;
  }
  out = value;
  return true;
}

std::optional<float> FloatFromJsonLiteral(std::string_view literal) {
  const bool negative = literal.starts_with('-');
  float value = 0;
  if (!RoundToFloat(literal.substr(negative ? 1 : 0), false, value)) return std::nullopt;
  return negative ? -value : value;
}

}  // namespace korvo
