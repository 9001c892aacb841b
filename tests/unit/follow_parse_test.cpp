// The appending parse of a followed file: whatever the pieces its bytes
// arrive in, it gives the values, line numbers and messages of a parse of
// the whole file at once, and a last line waits for its line feed.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "csv_load.h"
#include "graph/data/csv.h"
#include "graph/data/follow_parse.h"

namespace {

using graph::CSVSource;
using graph::FollowBatch;
using graph::FollowParse;
using Bits = std::vector<uint32_t>;

// Values as bit patterns, so that NaN compares equal to itself.
Bits BitsOf(const std::vector<float>& values) {
  Bits bits;
  for (float value : values) bits.push_back(std::bit_cast<uint32_t>(value));
  return bits;
}

struct Parsed {
  std::vector<Bits> columns;  // by CsvColumnNames
  Bits rownumbers;
  std::string printed;
};

Parsed Whole(const CSVSource& source, const std::string& text) {
  csvtest::Loaded loaded = csvtest::Load(source, text);
  Parsed parsed{.columns = {}, .rownumbers = {}, .printed = loaded.printed};
  for (const std::string& name : graph::CsvColumnNames(source))
    parsed.columns.push_back(loaded.data.contains(name) ? BitsOf(csvtest::Values(loaded.data, name)) : Bits{});
  if (!source.RowName.empty()) parsed.rownumbers = BitsOf(csvtest::Values(loaded.data, source.RowName));
  return parsed;
}

// Feeds text in the pieces that the split points (ascending) cut it into.
Parsed Appended(const CSVSource& source, const std::string& text, const std::vector<size_t>& splits) {
  testing::internal::CaptureStdout();
  FollowParse parse(source);
  FollowBatch batch;
  size_t from = 0;
  for (size_t split : splits) {
    parse.Feed(std::string_view(text).substr(from, split - from), batch);
    from = split;
  }
  parse.Feed(std::string_view(text).substr(from), batch);
  Parsed parsed{.columns = {}, .rownumbers = BitsOf(batch.rownumbers), .printed = testing::internal::GetCapturedStdout()};
  batch.columns.resize(graph::CsvColumnNames(source).size());
  for (const std::vector<float>& column : batch.columns) parsed.columns.push_back(BitsOf(column));
  return parsed;
}

void ExpectSame(const Parsed& appended, const Parsed& whole, const std::string& where) {
  EXPECT_EQ(appended.columns, whole.columns) << where;
  EXPECT_EQ(appended.rownumbers, whole.rownumbers) << where;
  EXPECT_EQ(appended.printed, whole.printed) << where;
}

struct Case {
  const char* what;
  CSVSource source;
  std::string text;  // ends with a line feed: every line is complete
};

std::vector<Case> Cases() {
  return {
      {"header skipped, row numbers with an offset",
       {"data.csv", {"a", "b"}, "t", 2, -1.5f},
       "x,y\n\n1,2\n3.5,-4\n5e3,0x1p-2\n"},
      {"parse failures keep their line and column",
       {"data.csv", {"a", "", "c"}, "", 1, 0},
       "h\n1,2,3\n 1,x,oops\n,,\n7\n-inf,nan,1e39\n"},
      {"CR LF line ends and a CR that stays in its field",
       {"data.csv", {"a", "b"}, "n", 0, 0},
       "1,2\r\n3,4\r\r\n\r\n5,6\n"},
      {"one name at two positions, fields beyond the names",
       {"data.csv", {"a", "a"}, "", -3, 0},
       "1,2,9,9\n3,4\n5\n"},
      {"every line skipped", {"data.csv", {"a"}, "t", 10, 0}, "1\n2\n3\n"},
  };
}

// Every split point into two pieces, and every pair of them into three.
TEST(FollowParse, AnySplitGivesTheWholeParse) {
  for (const Case& c : Cases()) {
    const Parsed whole = Whole(c.source, c.text);
    for (size_t s = 0; s <= c.text.size(); ++s) {
      ExpectSame(Appended(c.source, c.text, {s}), whole, std::string(c.what) + ", split at " + std::to_string(s));
      for (size_t t = s; t <= c.text.size(); ++t)
        ExpectSame(Appended(c.source, c.text, {s, t}), whole,
                   std::string(c.what) + ", split at " + std::to_string(s) + " and " + std::to_string(t));
    }
  }
}

// A line beyond the longest stops the parse with the whole parse's message
// at that line, whether it ends in a line feed or is still growing, and
// whatever the pieces.
TEST(FollowParse, ATooLongLineStopsAsAWholeParseStops) {
  const CSVSource source{"data.csv", {"a"}, "t", 0, 0};
  const std::string longline(graph::kMaxLineBytes + 1, '1');
  for (const std::string& text : {"1\n2\n" + longline + "\n3\n", "1\n2\n" + longline + "5"}) {
    const Parsed whole = Whole(source, text);
    ASSERT_NE(whole.printed.find("Stopped reading data.csv at line 3: line longer than 65535 bytes"),
              std::string::npos)
        << whole.printed;
    for (size_t s : {size_t(0), size_t(2), size_t(4), size_t(5), size_t(4) + graph::kMaxLineBytes,
                     size_t(5) + graph::kMaxLineBytes, text.size() - 1, text.size()})
      ExpectSame(Appended(source, text, {s}), whole, "split at " + std::to_string(s));
  }
}

// The last line waits for its line feed, however many pieces it takes.
TEST(FollowParse, ALastLineWaitsForItsLineFeed) {
  const CSVSource source{"data.csv", {"a", "b"}, "t", 0, 0};
  FollowParse parse(source);
  FollowBatch batch;
  testing::internal::CaptureStdout();
  parse.Feed("1,2\n3,", batch);
  EXPECT_EQ(BitsOf(batch.columns.at(0)), BitsOf({1}));
  parse.Feed("4", batch);
  parse.Feed("5", batch);
  EXPECT_EQ(BitsOf(batch.columns.at(0)), BitsOf({1}));
  EXPECT_EQ(parse.LinesRead(), 1);
  parse.Feed("\nx", batch);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(BitsOf(batch.columns.at(0)), BitsOf({1, 3}));
  EXPECT_EQ(BitsOf(batch.columns.at(1)), BitsOf({2, 45}));
  EXPECT_EQ(BitsOf(batch.rownumbers), BitsOf({1, 2}));
  EXPECT_EQ(parse.LinesRead(), 2);
}

// After a restart the next bytes are the file's first line again; a batch
// that restarts drops what was gathered before it.
TEST(FollowParse, RestartBeginsAtLineOne) {
  const CSVSource source{"data.csv", {"a"}, "t", 1, 0};
  FollowParse parse(source);
  FollowBatch first;
  testing::internal::CaptureStdout();
  parse.Feed("h\n1\n2\n3", first);
  parse.Restart();
  FollowBatch second;
  second.restart = true;
  parse.Feed("h\nx\n", second);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Parse line 2 col 0 as float failed\n");
  EXPECT_EQ(BitsOf(second.rownumbers), BitsOf({2}));

  first.Append(std::move(second));
  EXPECT_TRUE(first.restart);
  EXPECT_EQ(BitsOf(first.columns.at(0)), BitsOf({0}));
  EXPECT_EQ(BitsOf(first.rownumbers), BitsOf({2}));
  EXPECT_FALSE(first.Empty());
  EXPECT_TRUE(FollowBatch{}.Empty());
}

}  // namespace
