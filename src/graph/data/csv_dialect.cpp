// The CSV dialect: splitting a line into fields by separator and quotes,
// missing strings, and header names.
#include "graph/data/csv_dialect.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <cstring>

#include "graph/data/numparse.h"

namespace graph {

namespace {

// Turns a source's text settings into a CsvDialect and applies it to single lines.
// CheckCsvDialects comes first, since DialectOf builds from the settings without reporting bad
// ones. SplitField then cuts one field at a time and returns its end, from which the header's
// inline helpers find the next start; HeaderNames runs that same loop over a header line. Nothing
// is shared between calls but the dialect and the caller's scratch string.
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Blanks that may stand around a field: a tab is none when it separates.
bool IsPad(const CsvDialect& dialect, char c) { return c == ' ' || (c == '\t' && dialect.separator != '\t'); }

// Gives end when no separator is left. In blanks mode it stops at the first blank of a run;
// NextFieldStart skips the rest.
const char* FindSeparator(const CsvDialect& dialect, const char* p, const char* end) {
  if (dialect.blanks) {
    while (p != end && !IsBlank(*p)) ++p;
    return p;
  }
  const void* found = std::memchr(p, dialect.separator, end - p);
  return found ? static_cast<const char*>(found) : end;
}

// Setting bit 0x20 turns 'A' (0x41) into 'a' (0x61); bytes outside A-Z, such as those of UTF-8
// letters, stay as they are.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c | 0x20) : c; }

}  // namespace

CsvDialect DialectOf(const CSVSource& source) {
  CsvDialect dialect;
  if (source.Separator == "blanks") {
    dialect.blanks = true;
    dialect.separator = ' ';
  } else if (source.Separator.size() == 1) {
    dialect.separator = source.Separator[0];
  }
  // Naming the comma explicitly also turns this on, so "," trims and unquotes fields where an
  // empty Separator does not.
  dialect.quoted = !source.Separator.empty();
  if (source.Comment.size() == 1) {
    dialect.comments = true;
    dialect.comment = source.Comment[0];
  }
  for (const std::string& text : source.Missing) {
    std::string lower = text;
    std::transform(lower.begin(), lower.end(), lower.begin(), Lower);
    if (lower.empty()) dialect.missingEmpty = true;
    // "nan" reads NaN as a number already; others must be compared as text.
    if (std::optional<float> number = ParseNumber(lower); number && !std::isnan(*number)) dialect.missingNumbers = true;
    // Stored in lower case because IsMissing lowers only the field's characters.
    dialect.missing.push_back(std::move(lower));
  }
  return dialect;
}

korvo::Status CheckCsvDialects(const Config& config) {
  for (size_t i = 0; i < config.CSVSources.size(); ++i) {
    const CSVSource& source = config.CSVSources[i];
    const std::string place = "CSVSources[" + std::to_string(i) + "].";
    const std::string& separator = source.Separator;
    bool separatorOk = separator.empty() || separator == "blanks" ||
                       (separator.size() == 1 && separator[0] != '"' && separator[0] != '\n' && separator[0] != '\r');
    if (!separatorOk) return korvo::Fail(place + "Separator: expected one character or \"blanks\"");
    const std::string& comment = source.Comment;
    if (!comment.empty() && (comment.size() != 1 || comment[0] == '\n' || comment[0] == '\r'))
      return korvo::Fail(place + "Comment: expected one character");
  }
  return {};
}

// The content points into the line, or into scratch when quotes were unescaped, so it holds only
// until scratch is next changed.
SplitFieldResult SplitField(const CsvDialect& dialect, const char* field, const char* end, std::string& scratch) {
  const char* p = field;
  if (dialect.quoted && !dialect.blanks)
    while (p != end && IsPad(dialect, *p)) ++p;
  if (dialect.quoted && p != end && *p == '"') {
    const char* q = p + 1;
    bool escaped = false;
    for (;;) {
      const void* found = std::memchr(q, '"', end - q);
      if (found == nullptr) return {p + 1, end, end, true};  // no closing quote
      q = static_cast<const char*>(found);
      // In "a""b" the search meets the first inner quote, sees its twin and steps over both, then
      // ends at the last quote; the content becomes a"b.
      if (q + 1 != end && q[1] == '"') {
        escaped = true;
        q += 2;
        continue;
      }
      break;
    }
    SplitFieldResult result{p + 1, q, q + 1};
    if (escaped) {
      scratch.clear();
      // Quotes before q come only in pairs, so the extra step never passes q.
      for (const char* c = p + 1; c != q; ++c) {
        scratch += *c;
        if (*c == '"') ++c;  // the second quote of a pair
      }
      result.first = scratch.data();
      result.last = scratch.data() + scratch.size();
    }
    const char* after = q + 1;
    if (dialect.blanks) {
      if (after != end && !IsBlank(*after)) {
        result.end = FindSeparator(dialect, after, end);
        result.broken = true;
      }
      return result;
    }
    while (after != end && IsPad(dialect, *after)) ++after;
    result.end = FindSeparator(dialect, after, end);
    // For "a"x,2 the content is a, the end is the comma, and the x between makes the field broken.
    result.broken = result.end != after;
    return result;
  }
  const char* fieldEnd = FindSeparator(dialect, p, end);
  const char* last = fieldEnd;
  if (dialect.quoted)
    while (last != p && IsPad(dialect, last[-1])) --last;
  return {p, last, fieldEnd};
}

bool IsMissing(const CsvDialect& dialect, const char* first, const char* last) {
  size_t size = static_cast<size_t>(last - first);
  for (const std::string& text : dialect.missing) {
    // An empty missing string matches an empty field: both sizes are 0 and the loop below does not
    // run.
    if (text.size() != size) continue;
    size_t i = 0;
    while (i < size && Lower(first[i]) == text[i]) ++i;
    if (i == size) return true;
  }
  return false;
}

std::vector<std::string> HeaderNames(const CsvDialect& dialect, std::string_view line) {
  std::vector<std::string> names;
  std::string scratch;
  const char* end = line.data() + line.size();
  // A line ending in a separator yields one more, empty field: "a," gives a and col1.
  for (const char* field = FirstFieldStart(dialect, line.data(), end); field != nullptr;) {
    SplitFieldResult split = SplitField(dialect, field, end, scratch);
    const char* first = split.first;
    const char* last = split.last;
    // Names are trimmed and unquoted even where values are not.
    while (first != last && IsBlank(*first)) ++first;
    while (last != first && IsBlank(last[-1])) --last;
    // Without quoted, SplitField leaves the quotes on. The length test keeps a lone quote from
    // counting as both ends.
    if (last - first >= 2 && *first == '"' && last[-1] == '"') {
      ++first;
      --last;
    }
    std::string name(first, last);
    if (name.empty() || std::find(names.begin(), names.end(), name) != names.end())
      name = "col" + std::to_string(names.size());
    names.push_back(std::move(name));
    // Steps on from split.end, not split.last, which may lie in scratch or before a closing quote.
    field = NextFieldStart(dialect, split.end, end);
  }
  return names;
}

}  // namespace graph
