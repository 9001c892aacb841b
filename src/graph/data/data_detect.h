// Reading a data file's layout from its first lines: comment lines, the
// separator, a header, missing values, and what the columns hold. Looks at
// text only (at most kDetectBytes of it), so the file itself is read once,
// by the loader. Pure logic, no GL.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace graph {

// The most text detection looks at.
inline constexpr size_t kDetectBytes = 64 << 10;

// What a data column holds in the lines looked at.
struct DetectedColumn {
  std::string name;
  bool numeric = false;       // numbers and missing values, at most one word in ten numbers
  bool neverDecreases = false;  // numeric, and each number is at least the one before
  std::vector<float> values;  // the numbers in line order, NaN for a missing one (numeric only)
  // "auto", "s", "ms", "us" or "ns" for a time column (time_detect.h), whose
  // values are then its seconds from its first stamp, line by line.
  std::string timeFormat;
};

struct DataLayout {
  std::string separator;  // ",", "\t", ";", "|" or "blanks" (the source's Separator)
  bool header = false;    // the first line that is not a comment names the columns
  std::vector<DetectedColumn> columns;  // by field position
};

// Comment lines start with this; missing values are these, in any letter case.
inline constexpr char kDetectComment = '#';
const std::vector<std::string>& DetectMissing();

// The layout of text, the start of a data file (the whole file when
// complete; otherwise its last, unfinished line is not looked at). Lines
// starting with '#' and blank lines are passed over. The separator is the
// one of comma, tab, semicolon, '|' and runs of blanks that splits most
// lines into one number of fields, at least two (ties: in that order); no
// such one gives one column. The first line is a header when one of its
// fields is not a number while the lines after it hold numbers there (at
// most one word in ten numbers, as for a column of numbers); its
// names are trimmed and unquoted, an empty or repeated name is "col<k>";
// without a header the names are col0, col1, ...; time columns are told by
// DetectTimeFormat.
DataLayout DetectDataLayout(std::string_view text, bool complete);

}  // namespace graph
