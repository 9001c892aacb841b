// Names with every class of control character beside their printable
// neighbours, and how each must appear in a message.
#pragma once

#include <string>
#include <vector>

namespace hostilenames {

using namespace std::string_literals;

struct NameCase {
  std::string name;     // as the configuration gives it
  std::string printed;  // as it must appear in a message
};

// Each class of control character beside its printable neighbours, which
// must come through unchanged.
inline const std::vector<NameCase>& Names() {
  static const std::vector<NameCase> names = {
      {"prices", "prices"},
      {"with blanks ~!\"#$%&'()*+,-./:;<=>?@[]^_`{|}", "with blanks ~!\"#$%&'()*+,-./:;<=>?@[]^_`{|}"},
      {"\xc3\xa9t\xc3\xa9 \xe6\xbc\xa2 \xf0\x9f\x98\x80", "\xc3\xa9t\xc3\xa9 \xe6\xbc\xa2 \xf0\x9f\x98\x80"},
      {"a\\b", "a\\\\b"},
      {"\\x1b looks like an escape", "\\\\x1b looks like an escape"},
      {"two\nlines", "two\\nlines"},
      {"cr\rEVIL", "cr\\rEVIL"},
      {"tab\there", "tab\\there"},
      {"\x1b[31mred\x1b[0m\x1b]0;title\x07", "\\x1b[31mred\\x1b[0m\\x1b]0;title\\x07"},
      {"nul\0x"s, "nul\\x00x"},
      {"\x01\x08\x0b\x0c\x1f", "\\x01\\x08\\x0b\\x0c\\x1f"},
      {"del\x7f", "del\\x7f"},
      // C1 controls, U+0080 to U+009F; U+00A0 (no-break space) is printable.
      {"\xc2\x80|\xc2\x85|\xc2\x9b[2J|\xc2\x9f|\xc2\xa0", "\\u0080|\\u0085|\\u009b[2J|\\u009f|\xc2\xa0"},
      // Line and paragraph separators; U+2027 and U+202A are left alone.
      {"\xe2\x80\xa7|\xe2\x80\xa8|\xe2\x80\xa9|\xe2\x80\xaa", "\xe2\x80\xa7|\\u2028|\\u2029|\xe2\x80\xaa"},
      // Bytes that are not well-formed UTF-8: one escape per byte.
      {"\xff|\x80|\x9b[2J", "\\xff|\\x80|\\x9b[2J"},
      {"cut\xe2\x80", "cut\\xe2\\x80"},
      {"\xe2(", "\\xe2("},
      {"\xc0\x8a overlong line feed", "\\xc0\\x8a overlong line feed"},
      {"\xed\xa0\x80 surrogate", "\\xed\\xa0\\x80 surrogate"},
      {"\xf4\x90\x80\x80 beyond", "\\xf4\\x90\\x80\\x80 beyond"},
      {"\xf4\x8f\xbf\xbf last", "\xf4\x8f\xbf\xbf last"},
  };
  return names;
}

}  // namespace hostilenames
