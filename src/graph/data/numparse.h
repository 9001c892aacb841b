// The number grammar of CSV fields: what a field must look like to be read
// as a value, and its rounding to single precision. Pure logic, no GL.
//
// Accepted: an optional + or -, then either decimal digits (at least one)
// with at most one point and an optional exponent (e or E, optional sign,
// digits), or 0x / 0X, a hexadecimal mantissa (at least one digit, at most
// one point) and a mandatory p or P exponent (optional sign, decimal digits).
// A single underscore between two digits of one run is ignored ("1_000").
// The words inf and infinity (optional sign) and nan (no sign) are accepted in
// any letter case. Nothing else may stand in the field.
#pragma once

#include <optional>
#include <string_view>

namespace graph {

// One field read from the front of a line.
struct FieldParse {
  const char* end;  // where the field ends: at the first ',' or at last
  bool ok;          // the whole field is a number by the grammar
  float value;      // the number, rounded to single precision; 0 when !ok
};

// Reads the field that starts at first and ends at the first ',' in
// [first, last) or at last. A finite value beyond the single-precision range
// fails; one too small for it becomes the correctly rounded denormal or a
// zero of the same sign.
FieldParse ParseField(const char* first, const char* last);

// ParseField for fields ended by separator instead of ','.
FieldParse ParseField(const char* first, const char* last, char separator);

// Where the field that starts at first ends: at the first ',' in
// [first, last), or at last.
const char* FieldEnd(const char* first, const char* last);

// The whole of text as one number by the grammar; nullopt if it is not one
// (a ',' anywhere in text makes it fail too).
std::optional<float> ParseNumber(std::string_view text);

}  // namespace graph
