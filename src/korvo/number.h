// Rounding number text to single precision, once: the one conversion that
// the CSV reader and the JSON decoders share, so a number reads the same in
// a CSV field and in a configuration or pipeline file.
#pragma once

#include <optional>
#include <string_view>

namespace korvo {

// Rounds text, digits with at most one point and an optional exponent (e,
// or p when hex: hexadecimal digits and a binary exponent), without sign,
// prefix or underscores, to the nearest float. False when the value lies
// beyond the single-precision range or text is no such number; a value too
// small for it becomes the correctly rounded denormal or zero.
bool RoundToFloat(std::string_view text, bool hex, float& out);

// A JSON number literal (an optional '-', digits, fraction, exponent)
// rounded once to single precision; nullopt beyond its range.
std::optional<float> FloatFromJsonLiteral(std::string_view literal);

}  // namespace korvo
