// How a CSV source's text is read beyond plain commas: the separator (one
// byte, or runs of blanks), quoted fields, strings that stand for missing
// values, comment lines, and names from a header line. A source that sets
// none of Separator, Missing, Comment and Header reads as plain commas
// (csv.h), on the loader's own path. Pure logic, no GL.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "graph/data/config.h"
#include "korvo/result.h"

namespace graph {

struct CsvDialect {
  char separator = ',';
  bool blanks = false;  // runs of blanks and tabs separate fields; blanks at a line's ends are ignored
  // Separator given: a field wholly in double quotes is read without them
  // ("" inside stands for one quote), and blanks around a field are ignored.
  bool quoted = false;
  bool comments = false;
  char comment = '#';
  std::vector<std::string> missing;  // in lower case; compared without regard to letter case
  bool missingEmpty = false;         // "" is missing: fields a line lacks read NaN too
  bool missingNumbers = false;       // a missing string is itself a number ("-999")

  // Fields are read as plain commas: no Separator and no Missing.
  bool Plain() const { return !quoted && missing.empty(); }
};

// The dialect of source (assumed checked by CheckCsvDialects).
CsvDialect DialectOf(const CSVSource& source);

// Refuses a Separator that is neither one character nor "blanks", or is a
// double quote, carriage return or line feed, and a Comment of other than one
// character or a line end: "CSVSources[<i>].Separator: expected one
// character or \"blanks\"" (or Comment: "expected one character").
korvo::Status CheckCsvDialects(const Config& config);

// One field of a line as the dialect splits it: its content [first, last)
// (blanks around it and its quotes taken off; an escaped quote's content is
// in the scratch text given to SplitField), and end, where the field ends
// (at its separator or the line's end). broken: a quoted field with text
// after its closing quote, or without a closing quote, which is never a
// number.
struct SplitFieldResult {
  const char* first;
  const char* last;
  const char* end;
  bool broken = false;
};

// Skips spaces and tabs from p.
inline const char* SkipBlanks(const char* p, const char* end) {
  while (p != end && (*p == ' ' || *p == '\t')) ++p;
  return p;
}

// Where the first field of [line, end) starts, or nullptr when the line has
// no field (blanks mode: only blanks). Inline, as the next: the loader
// calls them once per field.
inline const char* FirstFieldStart(const CsvDialect& dialect, const char* line, const char* end) {
  if (!dialect.blanks) return line;
  const char* p = SkipBlanks(line, end);
  return p == end ? nullptr : p;
}

// Where the field after the one ending at fieldEnd starts, or nullptr.
inline const char* NextFieldStart(const CsvDialect& dialect, const char* fieldEnd, const char* end) {
  if (fieldEnd == end) return nullptr;
  if (!dialect.blanks) return fieldEnd + 1;
  const char* p = SkipBlanks(fieldEnd, end);
  return p == end ? nullptr : p;
}
// Splits the field that starts at field; scratch holds unescaped content.
SplitFieldResult SplitField(const CsvDialect& dialect, const char* field, const char* end, std::string& scratch);

// True when [first, last) is one of the dialect's missing strings.
bool IsMissing(const CsvDialect& dialect, const char* first, const char* last);

// The series names a header line gives: each field's content, blanks around
// it and a pair of quotes taken off; an empty or repeated name becomes
// "col<k>" by its position k.
std::vector<std::string> HeaderNames(const CsvDialect& dialect, std::string_view line);

}  // namespace graph
