// The CSV loader on several threads against the single-thread one: on the
// same text both must store the same values and print the same lines in
// the same order, however the text is cut into pieces.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "csv_compare.h"
#include "graph/data/config.h"
#include "graph/data/csv.h"
#include "graph/data/csv_pieces.h"
#include "graph/data/memory_budget.h"

namespace {

using csvtest::ExpectSame;
using csvtest::Floats;
using csvtest::Loaded;
using csvtest::Mixed;
using csvtest::SameBits;
using csvtest::Taken;
using csvtest::TextReader;
using graph::CSVSource;

constexpr uint64_t kNoLimit = std::numeric_limits<uint64_t>::max();

Loaded Single(const CSVSource& source, std::string_view text, bool failAtEnd = false) {
  Loaded loaded{Taken(), {}};
  TextReader reader(text, 1 << 20, failAtEnd);
  graph::MemoryBudget memory(kNoLimit);
  testing::internal::CaptureStdout();
  graph::LoadCsv(source, reader, loaded.data, memory);
  loaded.printed = testing::internal::GetCapturedStdout();
  return loaded;
}

Loaded Pieces(const CSVSource& source, std::string_view text, graph::PieceShape shape, bool failAtEnd = false,
              uint64_t budget = kNoLimit) {
  Loaded loaded{Taken(), {}};
  // Reads of odd sizes, so that reads, pieces and lines all end at
  // different places.
  TextReader reader(text, 4093, failAtEnd);
  graph::MemoryBudget memory(budget);
  testing::internal::CaptureStdout();
  graph::LoadCsvPieces(source, reader, loaded.data, memory, shape);
  loaded.printed = testing::internal::GetCapturedStdout();
  return loaded;
}

CSVSource Source(int64_t skipRows, std::string rowName = "t", float rowOffset = 0) {
  return CSVSource{"data.csv", {"a", "", "b", "a", "taken"}, std::move(rowName), skipRows, rowOffset};
}

// 0: the reading thread parses the pieces itself.
const unsigned kThreads[] = {0, 1, 2, 7};

TEST(CsvPieces, SameAsOnePassOnATableOfFiles) {
  const std::string longest = "9," + std::string(graph::kMaxLineBytes - 2, '1');  // exactly the limit
  const std::string tooLong = longest + "1";
  const struct {
    const char* name;
    std::string text;
    int64_t skipRows;
  } files[] = {
      {"empty", "", 0},
      {"one empty line", "\n", 0},
      {"mixed", Mixed(300), 0},
      {"mixed, rows skipped", Mixed(300), 17},
      {"mixed, last line without a line feed", Mixed(300) + "4,x", 3},
      {"mixed, a lone CR at the end", Mixed(40) + "4,5\r", 0},
      {"skip rows beyond the file", Mixed(20), 50},
      {"skip every row but the last", Mixed(20) + "1,2", 20},
      {"negative skip rows", Mixed(20), -4},
      {"largest skip rows", Mixed(20), std::numeric_limits<int64_t>::max()},
      {"longest line", Mixed(30) + longest + "\n" + Mixed(30), 2},
      {"longest line with CR", Mixed(30) + longest.substr(1) + "\r\n" + Mixed(30), 0},
      {"too long in the middle", Mixed(30) + tooLong + "\n" + Mixed(30), 2},
      {"too long at the end", Mixed(30) + tooLong, 0},
      {"too long with its CR", Mixed(30) + longest + "\r\n1\n", 0},
      {"too long among skipped rows", Mixed(3) + tooLong + "\n" + Mixed(30), 10},
      {"too long as the last skipped row", Mixed(3) + tooLong + "\n" + Mixed(30), 4},
      {"a file smaller than a piece", "1,2\n3,4\n", 1},
  };
  for (const auto& file : files) {
    CSVSource source = Source(file.skipRows, "t", -2);
    Loaded want = Single(source, file.text);
    for (unsigned threads : kThreads)
      for (size_t pieceBytes : {size_t(1), size_t(7), size_t(64), size_t(4096), size_t(1) << 20}) {
        Loaded got = Pieces(source, file.text, {threads, pieceBytes});
        ExpectSame(want, got, std::string(file.name) + ", " + std::to_string(threads) + " threads, pieces of " +
                                  std::to_string(pieceBytes));
      }
  }
}

// Many parse failures falling into many pieces come out in file order.
TEST(CsvPieces, MessagesKeepFileOrderAcrossPieces) {
  CSVSource source = Source(1);
  std::string text = Mixed(20000);
  Loaded want = Single(source, text);
  ASSERT_GT(std::count(want.printed.begin(), want.printed.end(), '\n'), 10000);
  for (unsigned threads : kThreads) {
    Loaded got = Pieces(source, text, {threads, 1000});
    ExpectSame(want, got, std::to_string(threads) + " threads");
  }
}

// A file cut at every byte offset: whatever the last line holds (part of a
// CR LF, half a number, nothing), both loaders agree.
TEST(CsvPieces, FileCutAtEveryByte) {
  const std::string text = "h,h\r\n1,2\r\n3,x\n\n-4.5e1,0x10p0\r\n,7\n8";
  for (int64_t skipRows : {0, 1, 3}) {
    CSVSource source = Source(skipRows);
    for (size_t cut = 0; cut <= text.size(); ++cut) {
      std::string_view part = std::string_view(text).substr(0, cut);
      Loaded want = Single(source, part);
      for (unsigned threads : kThreads)
        for (size_t pieceBytes : {size_t(1), size_t(5), cut + 1}) {
          ExpectSame(want, Pieces(source, part, {threads, pieceBytes}),
                     "cut " + std::to_string(cut) + ", skip " + std::to_string(skipRows) + ", " +
                         std::to_string(threads) + " threads, pieces of " + std::to_string(pieceBytes));
        }
    }
  }
}

// Time columns (and the one message per column for fields that are not
// times) come out the same at every piece size, also when a cut falls
// inside a stamp.
TEST(CsvPieces, TimeColumnsSameAsOnePass) {
  const char* kLines[] = {"2010-01-01 00:00,1.5,x,01/02/2003", "2010/01/01T06:00:05.250Z,2,,31/12/1999",
                          "19-Sep-03,x,,29/02/2001",          "not a time,3,y,28/02/2000",
                          "",                                 "2003-09,4",
                          "2038-01-19 03:14:07+01:00,5,z,1/1/1970"};
  std::string text;
  for (int i = 0; i < 400; ++i) text += std::string(kLines[(i * 5) % std::size(kLines)]) + (i % 3 ? "\n" : "\r\n");
  CSVSource source{"data.csv", {"when", "v", "", "day", "taken"}, "t", 1, 0};
  source.Times = {{"when", "auto"}, {"day", "%d/%m/%Y"}};
  Loaded want = Single(source, text);
  // One message per time column, at its first bad line, among the
  // number column's messages in line order.
  EXPECT_TRUE(want.printed.starts_with("data.csv: line 3 col 0: not a time for format auto\n"
                                       "Parse line 7 col 1 as float failed\n"
                                       "data.csv: line 7 col 3: not a time for format %d/%m/%Y\n"
                                       "Parse line 14 col 1 as float failed\n"))
      << want.printed.substr(0, 300);
  size_t timeMessages = 0;
  for (size_t at = 0; (at = want.printed.find("not a time", at)) != std::string::npos; ++at) ++timeMessages;
  EXPECT_EQ(timeMessages, 2u);
  for (unsigned threads : kThreads)
    for (size_t pieceBytes : {size_t(1), size_t(13), size_t(4096)})
      ExpectSame(want, Pieces(source, text, {threads, pieceBytes}),
                 std::to_string(threads) + " threads, pieces of " + std::to_string(pieceBytes));
  const std::string shortText = text.substr(0, 150);
  for (size_t cut = 0; cut <= shortText.size(); ++cut) {
    std::string_view part = std::string_view(shortText).substr(0, cut);
    Loaded single = Single(source, part);
    for (unsigned threads : {0u, 2u})
      ExpectSame(single, Pieces(source, part, {threads, 5}), "cut " + std::to_string(cut));
  }
}

// A read error comes after every message of the lines before it; the
// unfinished line before it is lost.
TEST(CsvPieces, ReadErrorAfterTheLinesBeforeIt) {
  for (std::string text : {Mixed(3000), Mixed(3000) + "5,6", std::string()}) {
    CSVSource source = Source(2);
    Loaded want = Single(source, text, true);
    ASSERT_NE(want.printed.find("Stopped reading data.csv at line"), std::string::npos);
    for (unsigned threads : kThreads) ExpectSame(want, Pieces(source, text, {threads, 999}, true), text.substr(0, 9));
  }
}

// When the budget runs out, reading stops with one line at the end, and
// what was kept is the file's first lines: no piece after the stop leaves
// values or messages behind.
TEST(CsvPieces, OutOfMemoryKeepsAPrefix) {
  std::string text;
  for (int i = 1; i <= 200000; ++i) text += std::to_string(i) + (i % 1000 == 0 ? ",y\n" : ",1\n");
  CSVSource source{"data.csv", {"a", "b"}, "t", 0, 0};
  Loaded full = Single(source, text);
  const Floats& a = dynamic_cast<const graph::DataSeriesArr&>(*full.data.at("a")).data;
  for (unsigned threads : kThreads) {
    Loaded got = Pieces(source, text, {threads, 4096}, false, 600000);
    std::string how = std::to_string(threads) + " threads";
    ASSERT_TRUE(got.data.contains("a")) << how;
    const Floats& kept = dynamic_cast<const graph::DataSeriesArr&>(*got.data.at("a")).data;
    ASSERT_GT(kept.size(), 0u) << how;
    ASSERT_LT(kept.size(), a.size()) << how;
    EXPECT_TRUE(SameBits(kept, Floats(a.begin(), a.begin() + kept.size()))) << how;
    EXPECT_EQ(dynamic_cast<const graph::DataSeriesArr&>(*got.data.at("t")).data.size(), kept.size()) << how;
    // The messages of the lines kept, then the stop at the next line.
    std::string expected;
    for (size_t line = 1000; line <= kept.size(); line += 1000)
      expected += "Parse line " + std::to_string(line) + " col 1 as float failed\n";
    expected += "Stopped reading data.csv at line " + std::to_string(kept.size() + 1) + ": out of memory\n";
    EXPECT_EQ(got.printed, expected) << how;
  }
}

// A stop at the end of the first piece, found while the workers parse the
// pieces after it into room of their own: that room is given back only
// once they are done with it, and nothing of them is kept.
TEST(CsvPieces, StopInTheFirstPieceWhileLaterOnesAreParsed) {
  std::string text;
  for (int i = 0; i < 5000; ++i) text += std::to_string(i) + ",1.5,-2\n";
  text += "1," + std::string(graph::kMaxLineBytes, '2') + "\n";
  for (int i = 0; i < 100000; ++i) text += std::to_string(i) + ",0.5,7\n";
  CSVSource source = Source(0);
  Loaded want = Single(source, text);
  ASSERT_NE(want.printed.find("at line 5001: line longer than"), std::string::npos);
  for (int round = 0; round < 20; ++round)
    ExpectSame(want, Pieces(source, text, {7, size_t(1) << 17}), "round " + std::to_string(round));
}

// addToChart takes a large file on every core; a file of a few pieces per
// thread loads as it does in one pass.
TEST(CsvPieces, AddToChartOnALargeFile) {
  std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("csv_pieces_test_" + std::to_string(getpid()) + ".csv");
  std::string text = Mixed(1000);
  for (int i = 0; i < 400000; ++i) text += std::to_string(i) + ",0.25,-3e-2,17\n";
  text += Mixed(1000);
  ASSERT_GT(text.size(), 5u << 20);
  std::ofstream(path, std::ios::binary) << text;
  CSVSource source = Source(1);
  source.Filename = path.string();
  Loaded got{Taken(), {}};
  graph::MemoryBudget memory(kNoLimit);
  testing::internal::CaptureStdout();
  auto status = source.addToChart(got.data, memory);
  got.printed = testing::internal::GetCapturedStdout();
  std::filesystem::remove(path);
  ASSERT_TRUE(status.has_value());
  ExpectSame(Single(source, text), got, "addToChart");
}

}  // namespace
