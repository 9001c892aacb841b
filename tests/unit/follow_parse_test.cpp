// The appending parse of a followed file: whatever the pieces its bytes
// arrive in, it gives the values, line numbers and messages of a parse of
// the whole file at once, and a last line waits for its line feed; gzip
// data gives the parse of the text it holds, member by member.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "csv_load.h"
#include "graph/data/csv.h"
#include "graph/data/follow_parse.h"
#include "graph/data/gzip_reader.h"
#include "gzip_member.h"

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

Parsed FromLoaded(const CSVSource& source, const csvtest::Loaded& loaded) {
  Parsed parsed{.columns = {}, .rownumbers = {}, .printed = loaded.printed};
  for (const std::string& name : graph::CsvColumnNames(source))
    parsed.columns.push_back(loaded.data.contains(name) ? BitsOf(csvtest::Values(loaded.data, name)) : Bits{});
  if (!source.RowName.empty() && loaded.data.contains(source.RowName))
    parsed.rownumbers = BitsOf(csvtest::Values(loaded.data, source.RowName));
  return parsed;
}

Parsed Whole(const CSVSource& source, const std::string& text) {
  return FromLoaded(source, csvtest::Load(source, text));
}

// Hands out bytes in one read, then their end.
class Bytes : public graph::ByteReader {
 public:
  explicit Bytes(std::string_view bytes) : rest_(bytes) {}
  korvo::Result<size_t> Read(char* buffer, size_t size) override {
    const size_t count = std::min(size, rest_.size());
    rest_.copy(buffer, count);
    rest_.remove_prefix(count);
    return count;
  }

 private:
  std::string_view rest_;
};

// A whole load of gzip data, as a file that starts with the magic is read.
Parsed WholeGzip(const CSVSource& source, const std::string& compressed) {
  Bytes file(compressed);
  graph::GzipReader reader(file);
  graph::MemoryBudget memory(UINT64_MAX);
  csvtest::Loaded loaded;
  testing::internal::CaptureStdout();
  graph::LoadCsv(source, reader, loaded.data, memory);
  loaded.printed = testing::internal::GetCapturedStdout();
  return FromLoaded(source, loaded);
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
      // Text that starts with the first byte of the gzip magic alone.
      {"a first byte of the gzip magic", {"data.csv", {"a", "b"}, "", 0, 0}, "\x1f" "1,2\n3,4\n\x1f\x8b\n"},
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

// Gzip data in members one after the other, each member split anywhere
// into two or three pieces: the parse of the text it holds, with the
// messages of a whole load. A line may run on from one member into the
// next.
TEST(FollowParse, GzipDataInAnyPiecesGivesTheParseOfItsText) {
  for (const Case& c : Cases()) {
    const size_t middle = c.text.size() / 2;
    const std::string compressed = gziptest::Member(c.text.substr(0, middle)) + gziptest::Member(c.text.substr(middle));
    ASSERT_TRUE(graph::StartsWithGzipMagic(compressed)) << c.what;
    const Parsed whole = Whole(c.source, c.text);
    ExpectSame(WholeGzip(c.source, compressed), whole, std::string(c.what) + ", loaded whole");
    for (size_t s = 0; s <= compressed.size(); ++s) {
      ExpectSame(Appended(c.source, compressed, {s}), whole, std::string(c.what) + ", split at " + std::to_string(s));
      for (size_t t = s; t <= compressed.size(); t += 3)
        ExpectSame(Appended(c.source, compressed, {s, t}), whole,
                   std::string(c.what) + ", split at " + std::to_string(s) + " and " + std::to_string(t));
    }
  }
}

// Each member appended adds the lines it completes, no more: a line that
// runs on into the next member waits for it.
TEST(FollowParse, EachGzipMemberAddsTheLinesItCompletes) {
  const CSVSource source{"data.csv", {"a", "b"}, "t", 1, 0};
  const std::string text = "x,y\n1,2\n3,oops\n5,6\n7,8\n9,10\n";
  // Members that end inside a line, at a line's end, and an empty one.
  const size_t cuts[] = {6, 8, 8, 15, 23, text.size()};
  std::vector<Parsed> complete;
  for (size_t cut : cuts) complete.push_back(Whole(source, text.substr(0, text.rfind('\n', cut - 1) + 1)));
  FollowParse parse(source);
  FollowBatch batch;
  testing::internal::CaptureStdout();
  size_t from = 0;
  for (size_t i = 0; i < std::size(cuts); ++i) {
    const size_t cut = cuts[i];
    parse.Feed(gziptest::Member(text.substr(from, cut - from)), batch);
    from = cut;
    const Parsed& done = complete[i];
    batch.columns.resize(2);
    EXPECT_EQ(BitsOf(batch.columns[0]), done.columns[0]) << "after the member up to " << cut;
    EXPECT_EQ(BitsOf(batch.columns[1]), done.columns[1]) << "after the member up to " << cut;
    EXPECT_EQ(BitsOf(batch.rownumbers), done.rownumbers) << "after the member up to " << cut;
  }
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Parse line 3 col 1 as float failed\n");
  EXPECT_EQ(parse.kind(), graph::FollowedKind::Gzip);
}

// A member that is no gzip member stops the parse with the whole load's
// line, the lines of the members before it kept, whatever the pieces; a
// restart reads text again.
TEST(FollowParse, DamagedGzipDataStopsAsAWholeLoadStops) {
  const CSVSource source{"data.csv", {"a"}, "", 0, 0};
  std::string unknownMethod = gziptest::Member("5\n");
  unknownMethod[2] = 9;  // compression method 9 does not exist
  const std::string compressed = gziptest::Member("1\n2") + gziptest::Member("\n3\n") + unknownMethod;
  const Parsed whole = WholeGzip(source, compressed);
  ASSERT_EQ(whole.printed, "Stopped reading data.csv at line 4: bad compressed data: unknown compression method\n");
  ASSERT_EQ(whole.columns.at(0), BitsOf({1, 2, 3}));
  for (size_t s = 0; s <= compressed.size(); ++s)
    ExpectSame(Appended(source, compressed, {s}), whole, "split at " + std::to_string(s));

  FollowParse parse(source);
  FollowBatch batch;
  testing::internal::CaptureStdout();
  parse.Feed(compressed, batch);
  parse.Feed(gziptest::Member("4\n"), batch);
  parse.Restart();
  EXPECT_EQ(parse.kind(), graph::FollowedKind::Undecided);
  parse.Feed("7\n", batch);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), whole.printed);
  EXPECT_EQ(BitsOf(batch.columns.at(0)), BitsOf({1, 2, 3, 7}));
  EXPECT_EQ(parse.kind(), graph::FollowedKind::Text);
}

// What the first bytes say: two bytes of the magic for gzip data, one
// alone says nothing yet.
TEST(FollowParse, KindOfTheFirstBytes) {
  const struct {
    std::string start;
    graph::FollowedKind kind;
  } cases[] = {
      {"", graph::FollowedKind::Undecided},
      {"\x1f", graph::FollowedKind::Undecided},
      {"\x1f\x8b", graph::FollowedKind::Gzip},
      {"\x1f\x8b\x08", graph::FollowedKind::Gzip},
      {"\x1f" "1", graph::FollowedKind::Text},
      {"\x8b\x1f", graph::FollowedKind::Text},
      {"1", graph::FollowedKind::Text},
  };
  for (const auto& c : cases) EXPECT_EQ(graph::KindOfStart(c.start), c.kind) << testing::PrintToString(c.start);
}

// A batch taken in slices from its front: the slices hold its lines in
// order, the restart goes with the first, and the bytes read are shared
// out without loss.
TEST(FollowBatch, TakenFromItsFrontInOrder) {
  FollowBatch batch;
  batch.restart = true;
  batch.bytesread = 1000;
  batch.columns = {{0, 1, 2, 3, 4, 5, 6}, {10, 11, 12, 13, 14, 15, 16}};
  batch.rownumbers = {1, 2, 3, 4, 5, 6, 7};
  EXPECT_EQ(batch.Lines(), 7u);
  EXPECT_EQ(batch.Values(), 21u);
  FollowBatch joined;
  uint64_t bytes = 0;
  const struct {
    size_t lines;
    size_t taken;
    bool restart;
  } slices[] = {{3, 3, true}, {0, 0, false}, {1, 1, false}, {10, 3, false}};
  for (const auto& slice : slices) {
    FollowBatch front = batch.TakeFront(slice.lines);
    EXPECT_EQ(front.Lines(), slice.taken) << slice.lines << " lines";
    EXPECT_EQ(front.restart, slice.restart) << slice.lines << " lines";
    EXPECT_FALSE(batch.restart);
    bytes += front.bytesread;
    joined.Append(std::move(front));
  }
  EXPECT_TRUE(batch.Empty());
  EXPECT_EQ(bytes, 1000u);
  EXPECT_TRUE(joined.restart);
  ASSERT_EQ(joined.columns.size(), 2u);
  EXPECT_EQ(joined.columns[0], (std::vector<float>{0, 1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(joined.columns[1], (std::vector<float>{10, 11, 12, 13, 14, 15, 16}));
  EXPECT_EQ(joined.rownumbers, (std::vector<float>{1, 2, 3, 4, 5, 6, 7}));
}

}  // namespace
