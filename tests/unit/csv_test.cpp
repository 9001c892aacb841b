// The CSV loader: lines, skipped rows, fields to columns, messages, names
// already taken, and where reading stops.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "graph/data/config.h"
#include "csv_load.h"
#include "graph/data/csv.h"

namespace {

using graph::CSVSource;
using graph::SeriesMap;
using Floats = std::vector<float>;

CSVSource Source(std::vector<std::string> columns, std::string rowName = "", int64_t skipRows = 0,
                 float rowOffset = 0) {
  return CSVSource{"data.csv", std::move(columns), std::move(rowName), skipRows, rowOffset};
}

using csvtest::Load;
using csvtest::Values;

TEST(Csv, RowNameHoldsLineNumbersPlusOffset) {
  for (float offset : {0.0f, -2.0f}) {
    auto r = Load(Source({"a"}, "t", 1, offset), "header\n10\n20\n30\n");
    EXPECT_EQ(Values(r.data, "t"), (Floats{2 + offset, 3 + offset, 4 + offset})) << offset;
    EXPECT_EQ(Values(r.data, "a"), (Floats{10, 20, 30}));
    EXPECT_EQ(r.printed, "");
  }
}

TEST(Csv, LineEndsCrLfAndTheLastLine) {
  struct Case {
    const char* text;
    Floats a, b;
    std::string printed;
  } cases[] = {
      {"1,2\r\n3,4\r\n", {1, 3}, {2, 4}, ""},
      {"1,2\n3,4", {1, 3}, {2, 4}, ""},    // a last line without a line feed
      {"1,2\n3,4\n", {1, 3}, {2, 4}, ""},  // no extra empty line at the end
      {"1,2\r\r\n", {1}, {0}, "Parse line 1 col 1 as float failed\n"},  // only one CR is dropped
      // A CR without a line feed after it ends no line, not even the last.
      {"1,2\n3,4\r", {1, 3}, {2, 0}, "Parse line 2 col 1 as float failed\n"},
      {"1,2\r\n3\r", {1, 0}, {2, 0}, "Parse line 2 col 0 as float failed\n"},
      {"1,2\r", {1}, {0}, "Parse line 1 col 1 as float failed\n"},
      {"1,2\r3,4\r\n", {1}, {0}, "Parse line 1 col 1 as float failed\n"},
  };
  for (const auto& c : cases) {
    auto r = Load(Source({"a", "b"}), c.text);
    EXPECT_EQ(Values(r.data, "a"), c.a) << c.text;
    EXPECT_EQ(Values(r.data, "b"), c.b) << c.text;
    EXPECT_EQ(r.printed, c.printed) << c.text;
  }
}

// Line numbers in messages count every line of the file, skipped and empty ones too.
TEST(Csv, MessagesNameTheFileLineAndFieldPosition) {
  auto r = Load(Source({"a", "b"}, "t", 2), "x\n\n1,2\n\n3,y\n");
  EXPECT_EQ(r.printed,
            "Parse line 4 col 0 as float failed\n"
            "Parse line 5 col 1 as float failed\n");
  EXPECT_EQ(Values(r.data, "a"), (Floats{1, 0, 3}));
  EXPECT_EQ(Values(r.data, "b"), (Floats{2, 0, 0}));  // the empty line's b is silent
  EXPECT_EQ(Values(r.data, "t"), (Floats{3, 4, 5}));
}

TEST(Csv, FieldsGoToTheirPositions) {
  constexpr float kInf = std::numeric_limits<float>::infinity();
  struct Case {
    std::vector<std::string> columns;
    const char* text;
    std::map<std::string, Floats> want;
    const char* printed;
  } cases[] = {
      {{"a", "b"}, "1, 2", {{"a", {1}}, {"b", {0}}}, "Parse line 1 col 1 as float failed\n"},
      {{"a", "", "c"}, "1,2,3", {{"a", {1}}, {"c", {3}}}, ""},
      {{"a", "", "c"}, "1,junk,3", {{"a", {1}}, {"c", {3}}}, ""},
      {{"a", "b", "c"}, "5", {{"a", {5}}, {"b", {0}}, {"c", {0}}}, ""},
      {{"a", "b"}, "5,", {{"a", {5}}, {"b", {0}}}, "Parse line 1 col 1 as float failed\n"},
      {{"a"}, "1,2,x", {{"a", {1}}}, ""},  // fields beyond the names are ignored
      {{"a", "a"}, "1,2\n3,4", {{"a", {1, 2, 3, 4}}}, ""},
      {{"a", "b"}, "1e39,-Inf", {{"a", {0}}, {"b", {-kInf}}}, "Parse line 1 col 0 as float failed\n"},
      {{"", "b"}, "\n", {{"b", {0}}}, ""},
  };
  for (const auto& c : cases) {
    auto r = Load(Source(c.columns), c.text);
    EXPECT_EQ(r.printed, c.printed) << c.text;
    EXPECT_EQ(r.data.size(), c.want.size()) << c.text;
    for (const auto& [name, values] : c.want) EXPECT_EQ(Values(r.data, name), values) << c.text << " " << name;
  }
}

TEST(Csv, EmptyLineIsOneEmptyField) {
  auto r = Load(Source({"a", "b"}), "\n");
  EXPECT_EQ(r.printed, "Parse line 1 col 0 as float failed\n");
  EXPECT_EQ(Values(r.data, "a"), Floats{0});
  EXPECT_EQ(Values(r.data, "b"), Floats{0});
}

TEST(Csv, NanIsKept) {
  auto r = Load(Source({"a"}), "nan\n");
  ASSERT_EQ(Values(r.data, "a").size(), 1u);
  EXPECT_TRUE(std::isnan(Values(r.data, "a")[0]));
}

TEST(Csv, NoDataLinesRegistersOnlyAnEmptyRowNameSeries) {
  for (const char* text : {"", "h1\nh2\n", "h1\nh2"}) {
    auto r = Load(Source({"a", "b"}, "t", 5), text);
    ASSERT_EQ(r.data.size(), 1u) << text;
    EXPECT_EQ(Values(r.data, "t"), Floats{}) << text;
    EXPECT_EQ(r.printed, "");
  }
}

TEST(Csv, NegativeSkipRowsSkipsNothing) {
  auto r = Load(Source({"a"}, "t", -3), "7\n8\n");
  EXPECT_EQ(Values(r.data, "a"), (Floats{7, 8}));
  EXPECT_EQ(Values(r.data, "t"), (Floats{1, 2}));
}

TEST(Csv, EarlierNamesWin) {
  SeriesMap taken;
  taken["a"] = std::make_unique<graph::DataSeriesConst>(9.0f);
  taken["t"] = std::make_unique<graph::DataSeriesConst>(8.0f);
  auto r = Load(Source({"a", "b"}, "t"), "1,2\n", std::move(taken));
  EXPECT_EQ(r.printed,
            "Multiple data sources called a (ignoring definition from data.csv )\n"
            "Multiple data sources called t (ignoring row name definition from data.csv )\n");
  EXPECT_EQ(dynamic_cast<graph::DataSeriesConst&>(*r.data.at("a")).value, 9.0f);
  EXPECT_EQ(dynamic_cast<graph::DataSeriesConst&>(*r.data.at("t")).value, 8.0f);
  EXPECT_EQ(Values(r.data, "b"), Floats{2});

  // A second file with the same names adds nothing and keeps the first file's.
  SeriesMap first = Load(Source({"b"}), "5\n").data;
  auto second = Load(Source({"b"}), "6\n", std::move(first));
  EXPECT_EQ(Values(second.data, "b"), Floats{5});
  EXPECT_EQ(second.printed, "Multiple data sources called b (ignoring definition from data.csv )\n");
}

TEST(Csv, RowNameClashingWithItsOwnColumn) {
  auto r = Load(Source({"t"}, "t", 0, 100), "5\n6\n");
  EXPECT_EQ(Values(r.data, "t"), (Floats{5, 6}));
  EXPECT_EQ(r.printed, "Multiple data sources called t (ignoring row name definition from data.csv )\n");
}

// A line of more than 65535 bytes stops reading there, with a message; the
// lines before it are kept.
TEST(Csv, LongLineStopsReadingAndSaysSo) {
  std::string longest = "7," + std::string(graph::kMaxLineBytes - 2, 'x');  // exactly the limit
  std::string tooLong = longest + "x";
  std::string stop = "Stopped reading data.csv at line 3: line longer than 65535 bytes\n";
  struct Case {
    std::string text;
    Floats a;
    std::string printed;
  } cases[] = {
      {"1\n" + longest + "\n2\n", {1, 7, 2}, ""},
      {"1\n" + longest, {1, 7}, ""},
      {"1\n2\n" + tooLong + "\n3\n", {1, 2}, stop},
      {"1\n2\n" + tooLong, {1, 2}, stop},                // the last line, without a line feed
      {"1\n2\n" + longest + "\r\n3\n", {1, 2}, stop},    // the CR counts
      {"1\nx\n" + tooLong + "\n", {1, 0}, "Parse line 2 col 0 as float failed\n" + stop},
  };
  for (const auto& c : cases) {
    auto r = Load(Source({"a"}, "t"), c.text);
    EXPECT_EQ(r.printed, c.printed);
    EXPECT_EQ(Values(r.data, "a"), c.a);
    EXPECT_EQ(Values(r.data, "t").size(), c.a.size());
  }
}

// Hands the bytes out a few at a time, then optionally fails.
class TrickleReader : public graph::ByteReader {
 public:
  TrickleReader(std::string bytes, size_t step, bool failAtEnd)
      : bytes_(std::move(bytes)), step_(step), failAtEnd_(failAtEnd) {}
  korvo::Result<size_t> Read(char* buffer, size_t size) override {
    if (offset_ == bytes_.size() && failAtEnd_) return korvo::Fail("Input/output error");
    size_t count = std::min({size, step_, bytes_.size() - offset_});
    bytes_.copy(buffer, count, offset_);
    offset_ += count;
    return count;
  }

 private:
  std::string bytes_;
  size_t step_;
  bool failAtEnd_;
  size_t offset_ = 0;
};

// Every way in reads the same: lines and CRs split across reads, and a text
// longer than the loader's chunk, so lines straddle chunk boundaries.
TEST(Csv, AllReadersAgreeAcrossChunkBoundaries) {
  std::string text = "h\r\n";
  Floats a, b;
  for (int i = 0; i < 250000; ++i) {
    text += std::to_string(i) + "," + std::to_string(i % 7) + ".5\r\n";
    a.push_back(static_cast<float>(i));
    b.push_back(static_cast<float>(i % 7) + 0.5f);
  }
  ASSERT_GT(text.size(), 2u << 20);
  auto source = Source({"a", "b"}, "t", 1);
  auto check = [&](const SeriesMap& data, const std::string& how) {
    EXPECT_EQ(Values(data, "a"), a) << how;
    EXPECT_EQ(Values(data, "b"), b) << how;
    EXPECT_EQ(Values(data, "t").size(), a.size()) << how;
  };
  check(Load(source, text).data, "bytes");

  SeriesMap fromStream;
  std::istringstream stream(text);
  graph::LoadCsvStream(source, stream, fromStream);
  check(fromStream, "stream");

  // Reads that end in the middle of a line (and of a chunk).
  SeriesMap uneven;
  TrickleReader reader(text, 1000003, false);
  graph::LoadCsv(source, reader, uneven);
  check(uneven, "uneven reads");

  // Byte by byte, so every line and every CR LF is split between reads.
  for (size_t step : {1, 2, 3}) {
    SeriesMap data;
    TrickleReader small("h\r\n1,2\r\n3,4", step, false);
    graph::LoadCsv(source, small, data);
    EXPECT_EQ(Values(data, "a"), (Floats{1, 3})) << step;
    EXPECT_EQ(Values(data, "b"), (Floats{2, 4})) << step;
  }
}

// Reads smaller than the longest line: the reader's buffer starts small and
// grows for a long line, with the same values and messages as one pass.
TEST(Csv, SmallChunksReadAsOnePass) {
  std::string longest = "7," + std::string(graph::kMaxLineBytes - 2, '8');  // exactly the limit
  const std::string texts[] = {
      "1\n" + longest + "\n2\n",
      "1\n" + longest,
      "1\nx\n" + longest + "x\n3\n",
      "1\n" + longest + "\r\n3\n",
      "1\r\n2,y\r\n" + longest.substr(0, 5000) + "\r\n4\r",
  };
  auto source = Source({"a", "b"}, "t");
  for (const std::string& text : texts) {
    auto want = Load(source, text);
    for (size_t chunk : {7, 100, 4096}) {
      SeriesMap data;
      TrickleReader reader(text, SIZE_MAX, false);
      graph::MemoryBudget memory(std::numeric_limits<uint64_t>::max());
      testing::internal::CaptureStdout();
      graph::LoadCsv(source, reader, data, memory, chunk);
      EXPECT_EQ(testing::internal::GetCapturedStdout(), want.printed) << chunk;
      for (const char* name : {"a", "b", "t"}) EXPECT_EQ(Values(data, name), Values(want.data, name)) << chunk;
    }
  }
}

TEST(Csv, ReadErrorStopsWithTheReasonAndKeepsTheLinesBefore) {
  SeriesMap data;
  TrickleReader reader("1\n2\n3", 2, true);  // the unfinished line 3 is lost
  testing::internal::CaptureStdout();
  graph::LoadCsv(Source({"a"}, "t"), reader, data);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Stopped reading data.csv at line 3: Input/output error\n");
  EXPECT_EQ(Values(data, "a"), (Floats{1, 2}));
  EXPECT_EQ(Values(data, "t"), (Floats{1, 2}));
}

class CsvFile : public testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::filesystem::temp_directory_path() / ("csv_test_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  std::string Write(const std::string& name, const std::string& text) {
    std::string path = (folder_ / name).string();
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }

  std::filesystem::path folder_;
};

TEST_F(CsvFile, AddToChartReadsTheFile) {
  CSVSource source = Source({"a", "b"}, "t", 1);
  source.Filename = Write("data.csv", "a,b\r\n1,2\r\n3,x\r\n");
  SeriesMap data;
  testing::internal::CaptureStdout();
  auto status = source.addToChart(data);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Parse line 3 col 1 as float failed\n");
  ASSERT_TRUE(status.has_value()) << status.error().text;
  EXPECT_EQ(Values(data, "a"), (Floats{1, 3}));
  EXPECT_EQ(Values(data, "b"), (Floats{2, 0}));
  EXPECT_EQ(Values(data, "t"), (Floats{2, 3}));
}

// A folder opens but cannot be read: a read error on line 1, said aloud.
TEST_F(CsvFile, FolderIsAReadError) {
  CSVSource source = Source({"a"}, "t");
  source.Filename = folder_.string();
  SeriesMap data;
  testing::internal::CaptureStdout();
  auto status = source.addToChart(data);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Stopped reading " + source.Filename + " at line 1: Is a directory\n");
  EXPECT_TRUE(status.has_value());
  EXPECT_EQ(Values(data, "t"), Floats{});
  EXPECT_FALSE(data.contains("a"));
}

// A named pipe that no program writes to reads as empty instead of waiting
// for a writer forever.
TEST_F(CsvFile, PipeWithoutWriterReadsAsEmpty) {
  CSVSource source = Source({"a"}, "t");
  source.Filename = (folder_ / "pipe.csv").string();
  ASSERT_EQ(mkfifo(source.Filename.c_str(), 0600), 0);
  SeriesMap data;
  testing::internal::CaptureStdout();
  auto status = source.addToChart(data);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_TRUE(status.has_value());
  EXPECT_EQ(Values(data, "t"), Floats{});
  EXPECT_FALSE(data.contains("a"));
}

}  // namespace
