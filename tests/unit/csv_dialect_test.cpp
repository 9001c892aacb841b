// Reading CSV text by a source's Separator, Missing, Comment and Header:
// the values and messages of the single-thread loader, and the loader on
// every core giving the same on the same text however it is cut.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "csv_compare.h"
#include "graph/data/config.h"
#include "graph/data/csv.h"
#include "graph/data/csv_dialect.h"
#include "graph/data/csv_pieces.h"
#include "graph/data/memory_budget.h"

namespace {

using csvtest::ExpectSame;
using csvtest::Floats;
using csvtest::Loaded;
using csvtest::TextReader;
using graph::CSVSource;

// With this budget no load here stops for want of memory, so any difference between two loads
// comes from how the text was read.
constexpr uint64_t kNoLimit = std::numeric_limits<uint64_t>::max();
// The value a field holds when its text matches a Missing spelling. It compares unequal to itself,
// so expected columns go through SameValues and not ==.
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// The reference result: one pass over the text, with the stored series and everything printed kept
// together, because the messages are compared as well as the values.
Loaded Single(const CSVSource& source, std::string_view text) {
  Loaded loaded;
  TextReader reader(text, 1 << 20);
  graph::MemoryBudget memory(kNoLimit);
  // The loader reports bad fields on stdout. Googletest allows one stdout capture at a time, so
  // each capture has to be collected before another load begins.
  testing::internal::CaptureStdout();
  graph::LoadCsv(source, reader, loaded.data, memory);
  loaded.printed = testing::internal::GetCapturedStdout();
  return loaded;
}

// The same load cut into pieces by shape. The reader is given 4093, an odd size, so that the ends
// of reads do not line up with the ends of pieces.
Loaded Pieces(const CSVSource& source, std::string_view text, graph::PieceShape shape) {
  Loaded loaded;
  TextReader reader(text, 4093);
  graph::MemoryBudget memory(kNoLimit);
  testing::internal::CaptureStdout();
  graph::LoadCsvPieces(source, reader, loaded.data, memory, shape);
  loaded.printed = testing::internal::GetCapturedStdout();
  return loaded;
}

// The defaults leave every rule but the separator off, so a case names just what it tests. An
// empty separator means plain commas, where quotes in data fields are ordinary characters.
CSVSource Dialect(std::vector<std::string> names, std::string separator, std::vector<std::string> missing = {},
                  std::string comment = "", bool header = false, int64_t skipRows = 0) {
  CSVSource source;
  source.Filename = "d.csv";
  source.ColumnNames = std::move(names);
  // Series t receives the file's line numbers, counted from 1 and including skipped, comment and
  // header lines, which lets a case check which lines became data.
  source.RowName = "t";
  source.SkipRows = skipRows;
  source.Separator = std::move(separator);
  source.Missing = std::move(missing);
  source.Comment = std::move(comment);
  source.Header = header;
  return source;
}

// Equal as stored: NaN equals NaN.
bool SameValues(const Floats& got, const Floats& want) {
  // Checked first, since the loop indexes both vectors by got's size.
  if (got.size() != want.size()) return false;
  for (size_t i = 0; i < got.size(); ++i)
    if (!(got[i] == want[i] || (std::isnan(got[i]) && std::isnan(want[i])))) return false;
  return true;
}

std::string Show(const Floats& values) {
  std::string text;
  for (float value : values) text += std::to_string(value) + " ";
  return text;
}

// A column that is absent or of another type comes back as the single value -12345, which no case
// expects. The comparison then fails and shows that number, where an empty result could pass for a
// column without values.
Floats Column(const Loaded& loaded, const std::string& name) {
  auto it = loaded.data.find(name);
  if (it == loaded.data.end()) return {-12345};
  auto* column = dynamic_cast<const graph::DataSeriesArr*>(it->second.get());
  return column ? column->data : Floats{-12345};
}

// A field that cannot be parsed is stored as 0 and reported with its line from 1 and column from
// 0. A field the line lacks is 0 without a message, or NaN if "" is a missing spelling. So with
// only NA missing, the line "1" gives b = 0 silently, while ",NA" gives a = 0 with a message.
TEST(CsvDialect, ValuesAndMessagesOfEachRule) {
  const struct {
    const char* name;
    CSVSource source;
    std::string text;
    std::vector<std::pair<std::string, Floats>> columns;
    // The whole output expected, so an extra message fails the case as surely as a lacking one.
    std::string printed;
  } cases[] = {
      {"tab", Dialect({"a", "b"}, "\t"), "1\t2\n3\t4\n", {{"a", {1, 3}}, {"b", {2, 4}}, {"t", {1, 2}}}, ""},
      {"a comma in a tab file is no separator", Dialect({"a", "b"}, "\t"), "1,5\t2\n",
       {{"a", {0}}, {"b", {2}}}, "Parse line 1 col 0 as float failed\n"},
      {"blanks: runs of blanks and tabs, none at the ends", Dialect({"a", "b", "c"}, "blanks"),
       "  1   2\t 3  \n\t4 5\r\n6\n", {{"a", {1, 4, 6}}, {"b", {2, 5, 0}}, {"c", {3, 0, 0}}}, ""},
      {"blanks around a field are ignored", Dialect({"a", "b"}, ";"), " 1 ;\t2\t\n", {{"a", {1}}, {"b", {2}}}, ""},
      {"quoted fields", Dialect({"a", "b"}, ";"), "\"1\";\"2\"\n \"3\" ; 4\n", {{"a", {1, 3}}, {"b", {2, 4}}}, ""},
      {"a separator inside quotes splits nothing", Dialect({"a", "b"}, ";"), "\"1;5\";2\n",
       {{"a", {0}}, {"b", {2}}}, "Parse line 1 col 0 as float failed\n"},
      {"blanks inside quotes stay", Dialect({"a"}, ","), "\" 1\"\n", {{"a", {0}}},
       "Parse line 1 col 0 as float failed\n"},
      {"text after the closing quote", Dialect({"a", "b"}, ","), "\"1\"x,2\n", {{"a", {0}}, {"b", {2}}},
       "Parse line 1 col 0 as float failed\n"},
      {"no closing quote takes the rest of the line", Dialect({"a", "b"}, ","), "\"1,2\n", {{"a", {0}}, {"b", {0}}},
       "Parse line 1 col 0 as float failed\n"},
      {"quoted in blanks mode", Dialect({"a", "b"}, "blanks"), "\"1\"  \"2\"\n", {{"a", {1}}, {"b", {2}}}, ""},
      {"doubled quotes stand for one", Dialect({"a", "b"}, ",", {"say \"hi\""}), "\"say \"\"hi\"\"\",2\n",
       {{"a", {kNaN}}, {"b", {2}}}, ""},
      {"every missing spelling, any case", Dialect({"a", "b"}, ",", {"", "NA", "NaN", "null", "-"}),
       "1,\n2,NA\n3,na\n4,NULL\n5,-\n6,nan\n7\n8,n/a\n",
       {{"a", {1, 2, 3, 4, 5, 6, 7, 8}}, {"b", {kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, 0}}},
       "Parse line 8 col 1 as float failed\n"},
      {"without \"\" a field the line lacks is 0", Dialect({"a", "b"}, ",", {"NA"}), "1\n,NA\n",
       {{"a", {1, 0}}, {"b", {0, kNaN}}}, "Parse line 2 col 0 as float failed\n"},
      {"missing without a separator: commas, no quotes", Dialect({"a", "b"}, "", {"NA"}), "NA,\"2\"\n",
       {{"a", {kNaN}}, {"b", {0}}}, "Parse line 1 col 1 as float failed\n"},
      {"a missing number is compared as text", Dialect({"a"}, ",", {"-999"}), "-999\n-999.0\n",
       {{"a", {kNaN, -999}}}, ""},
      {"comment lines are skipped but counted", Dialect({"a", "b"}, ",", {}, "#"), "#c\n1,2\n#d,e\n3,x\n #4,5\n",
       {{"a", {1, 3, 0}}, {"b", {2, 0, 5}}, {"t", {2, 4, 5}}},
       "Parse line 4 col 1 as float failed\nParse line 5 col 0 as float failed\n"},
      {"comments alone, on plain commas", Dialect({"a"}, "", {}, "%"), "%x\n1\n", {{"a", {1}}, {"t", {2}}}, ""},
      {"header after skipped rows and comments", Dialect({}, ",", {}, "#", true, 1),
       "junk,junk\n# note\n time , \"price\",,price\n1,2,3,4\n",
       {{"time", {1}}, {"price", {2}}, {"col2", {3}}, {"col3", {4}}, {"t", {4}}}, ""},
      {"header on plain commas", Dialect({}, "", {}, "", true), "x,\"y\"\n1,2\n", {{"x", {1}}, {"y", {2}}, {"t", {2}}}, ""},
      {"column names win over the header", Dialect({"p", "", "q"}, "\t", {}, "", true), "a\tb\tc\n1\t2\t3\n",
       {{"p", {1}}, {"q", {3}}, {"t", {2}}}, ""},
      {"a header alone", Dialect({}, ",", {}, "", true), "a,b\n", {{"t", {}}}, ""},
  };
  for (const auto& c : cases) {
    Loaded loaded = Single(c.source, c.text);
    EXPECT_EQ(loaded.printed, c.printed) << c.name;
    for (const auto& [name, want] : c.columns) {
      Floats got = Column(loaded, name);
      EXPECT_TRUE(SameValues(got, want)) << c.name << ": " << name << " holds " << Show(got);
    }
    // Here the names come from the header, so the count catches series that should not exist:
    // "a,b" with no data line must leave t alone. Cases with given names may leave out series such
    // as t, so their count proves nothing.
    if (c.source.ColumnNames.empty()) {
      EXPECT_EQ(loaded.data.size(), c.columns.size()) << c.name;
    }
  }
}

// Lines that exercise every rule, with one line in every few a comment.
std::string DialectMix(int lines, char separator) {
  const std::string s(1, separator);
  // Among the forms are an empty line, a separator inside quotes, a doubled quote, a quote never
  // closed, a trailing separator, and 1e39, which is beyond the range of a float.
  const std::string forms[] = {"1" + s + "2" + s + "3", "\"4\"" + s + " 5 " + s + "NA",  "# note" + s + "x",
                               "" ,                     "\"a" + s + "b\"" + s + "6",     "-" + s + "null" + s + "7\r",
                               "8" + s + "x" + s,       "\"9\"\"\"" + s + "1e39" + s + "nan", "\"10"};
  std::string text;
  for (int i = 0; i < lines; ++i) {
    // There are nine forms and 5 shares no factor with 9, so every nine lines use each form once,
    // in the order 0, 5, 1, 6, 2, 7, 3, 8, 4.
    text += forms[(i * 5) % std::size(forms)];
    // Four shares no factor with nine either, so within 36 lines each form meets both line
    // endings. The form that already ends in CR then also occurs with two.
    text += i % 4 == 0 ? "\r\n" : "\n";
  }
  return text;
}

TEST(CsvDialect, PiecesSameAsOnePass) {
  const struct {
    const char* name;
    CSVSource source;
    std::string text;
  } files[] = {
      {"semicolons, header after a comment", Dialect({}, ";", {"", "NA", "null", "-"}, "#", true),
       "# made by hand\nx;\"y\";y\n" + DialectMix(400, ';')},
      {"tabs, header after skipped rows", Dialect({}, "\t", {"NA"}, "#", true, 3), DialectMix(400, '\t')},
      {"blanks, names given", Dialect({"a", "b", "c"}, "blanks", {"-", "NA"}, "#"), DialectMix(400, ' ')},
      {"commas, comments only", Dialect({"a", "", "b"}, "", {}, "#"), DialectMix(400, ',')},
      {"header never comes", Dialect({}, ",", {}, "#", true), "# a\n# b\n"},
      {"header is the last line", Dialect({}, ",", {}, "", true, 2), "1\n2\nx,y"},
  };
  for (const auto& file : files) {
    Loaded want = Single(file.source, file.text);
    // With 0 threads the reading thread parses the pieces itself. Pieces of 1 and 7 bytes cut
    // inside lines, 64 bytes span several short lines, and 4096 bytes hold any of these texts
    // whole.
    for (unsigned threads : {0u, 1u, 2u, 7u})
      for (size_t pieceBytes : {size_t(1), size_t(7), size_t(64), size_t(4096)})
        ExpectSame(want, Pieces(file.source, file.text, {threads, pieceBytes}),
                   std::string(file.name) + ", " + std::to_string(threads) + " threads, pieces of " +
                       std::to_string(pieceBytes));
  }
}

// The cuts leave a last line in every unfinished state: 3 bytes end between CR and LF, 8 bytes end
// inside the header's quoted name, and 0 bytes are an empty file.
TEST(CsvDialect, PiecesSameAsOnePassAtEveryCut) {
  const std::string text = "#c\r\nh;\"i\"\r\n1;\"2\"\n#x\n\"3;\";NA\r\n;\n4;5";
  CSVSource source = Dialect({}, ";", {"NA"}, "#", true);
  // The bound is inclusive so that the uncut text is tried too. A piece of cut + 1 bytes is larger
  // than the text, which covers the single-piece load.
  for (size_t cut = 0; cut <= text.size(); ++cut) {
    std::string_view part = std::string_view(text).substr(0, cut);
    Loaded want = Single(source, part);
    for (unsigned threads : {0u, 2u})
      for (size_t pieceBytes : {size_t(1), size_t(5), cut + 1})
        ExpectSame(want, Pieces(source, part, {threads, pieceBytes}),
                   "cut " + std::to_string(cut) + ", " + std::to_string(threads) + " threads, pieces of " +
                       std::to_string(pieceBytes));
  }
}

// Blanks and quotes around a name are dropped, and a name that is empty or already used becomes
// "col" and its index from 0. In the first case the third and fifth names are empty and the fourth
// repeats Close, giving col2, col4 and col3.
TEST(CsvDialect, HeaderNames) {
  const struct {
    // An empty separator still drops the quotes around a header name, unlike those around data
    // fields on plain commas.
    std::string separator;
    std::string line;
    std::vector<std::string> names;
  } cases[] = {
      {",", " Date , \"Close\" ,,Close,\"\"", {"Date", "Close", "col2", "col3", "col4"}},
      {"", "a,\"b\",a", {"a", "b", "col2"}},
      {"blanks", "  x\t y  ", {"x", "y"}},
      {";", "\"a;b\";\"say \"\"hi\"\"\"", {"a;b", "say \"hi\""}},
  };
  for (const auto& c : cases) {
    CSVSource source;
    source.Separator = c.separator;
    // Comparing whole vectors checks the number and order of the names, which decide the column
    // each one labels.
    EXPECT_EQ(graph::HeaderNames(graph::DialectOf(source), c.line), c.names) << c.line;
  }
}

}  // namespace
