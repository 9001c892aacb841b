// Names from outside input (plots, series, files, assets) as they are
// printed: every message is one line on a terminal, so a name must not be
// able to end the line, move the cursor or send the terminal a command.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace korvo {

// Returns name with every byte that could break a printed line or drive a
// terminal written as a visible escape, and everything else unchanged:
// - a backslash as \\ (so that the escapes below read back unambiguously);
// - line feed, carriage return and tab as \n, \r, \t; the other C0 controls
//   and DEL as \x followed by two lower-case hex digits (\x1b, \x00, \x7f);
// - the C1 controls U+0080 to U+009F and the line and paragraph separators
//   U+2028 and U+2029 as \u and four lower-case hex digits (\u0085, \u2028);
// - each byte that is not part of a well-formed UTF-8 sequence (a stray
//   continuation byte, a truncated sequence, an overlong form, a surrogate,
//   a code point above U+10FFFF) as \x and its two hex digits (\xff).
// A name made only of printable characters comes back as it is. \x always
// stands for one byte and \u for one code point, so the printed text reads
// back as exactly the name.
std::string EscapeName(std::string_view name);

// The length of the well-formed UTF-8 sequence at the start of text, which
// starts with a byte of 0x80 or more, and its code point in code; 0 when it
// is none (a stray continuation byte, a cut or overlong sequence, a
// surrogate, a code point above U+10FFFF).
size_t DecodeUtf8(std::string_view text, uint32_t& code);

}  // namespace korvo
