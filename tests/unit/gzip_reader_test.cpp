// Gzip-compressed CSV files against their plain twins: the same series and
// the same lines printed, on one thread and on several; members one after
// the other; damaged and cut streams stop with the lines before them kept;
// a plain file that starts with the first magic byte alone stays text.
#include <gtest/gtest.h>

#include <unistd.h>
#include <zlib.h>

#include <cstdint>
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
#include "graph/data/gzip_reader.h"
#include "graph/data/memory_budget.h"

namespace {

using csvtest::ExpectSame;
using csvtest::Floats;
using csvtest::Loaded;
using csvtest::Mixed;
using csvtest::Taken;
using csvtest::TextReader;
using graph::CSVSource;

constexpr uint64_t kNoLimit = std::numeric_limits<uint64_t>::max();

// text as one gzip member.
std::string Gzip(std::string_view text) {
  z_stream stream{};
  EXPECT_EQ(deflateInit2(&stream, 6, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
  std::string out(deflateBound(&stream, text.size()), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  stream.avail_in = static_cast<unsigned>(text.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<unsigned>(out.size());
  EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

// Numbers that do not compress to nothing, so that a file of a few MB
// stays larger than 1 MB compressed.
std::string Numbers(int lines) {
  std::string text = "x,y\n";
  uint64_t state = 12345;
  for (int i = 0; i < lines; ++i) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    text += std::to_string(state >> 40) + "." + std::to_string((state >> 20) % 1000) + "," +
            std::to_string(static_cast<int>(state % 2000) - 1000) + "\n";
  }
  return text;
}

Loaded Plain(const CSVSource& source, std::string_view text) {
  Loaded loaded{Taken(), {}};
  TextReader reader(text, 1 << 20);
  graph::MemoryBudget memory(kNoLimit);
  testing::internal::CaptureStdout();
  graph::LoadCsv(source, reader, loaded.data, memory);
  loaded.printed = testing::internal::GetCapturedStdout();
  return loaded;
}

// The compressed bytes through GzipReader, on one thread (threads 0) or on
// that many workers with small pieces.
Loaded Unzipped(const CSVSource& source, std::string_view compressed, unsigned threads) {
  Loaded loaded{Taken(), {}};
  TextReader file(compressed, 777);
  graph::GzipReader reader(file);
  graph::MemoryBudget memory(kNoLimit);
  testing::internal::CaptureStdout();
  if (threads == 0)
    graph::LoadCsv(source, reader, loaded.data, memory);
  else
    graph::LoadCsvPieces(source, reader, loaded.data, memory, {threads, 1000});
  loaded.printed = testing::internal::GetCapturedStdout();
  return loaded;
}

CSVSource Source(int64_t skipRows = 1) {
  return CSVSource{"data.csv", {"a", "b", "", "c"}, "t", skipRows, 0};
}

TEST(Gzip, SameAsThePlainTwin) {
  const std::string tooLong(graph::kMaxLineBytes + 1, '1');
  const struct {
    const char* name;
    std::string text;
    int64_t skipRows;
  } files[] = {
      {"empty", "", 0},
      {"mixed", Mixed(3000), 1},
      {"mixed, last line without a line feed", Mixed(500) + "4,\r", 2},
      {"skip rows beyond the file", Mixed(100), 1000},
      {"a line too long", Mixed(500) + tooLong + "\n" + Mixed(10), 0},
      {"numbers", Numbers(20000), 1},
  };
  for (const auto& file : files) {
    CSVSource source = Source(file.skipRows);
    Loaded want = Plain(source, file.text);
    std::string compressed = Gzip(file.text);
    for (unsigned threads : {0u, 1u, 2u, 7u})
      ExpectSame(want, Unzipped(source, compressed, threads), std::string(file.name) + ", threads " + std::to_string(threads));
  }
}

// Members one after the other read as one text, also when a line or a CR
// LF is split between two members, and with an empty member among them.
TEST(Gzip, MembersReadAsOneText) {
  const std::string text = Mixed(2000);
  for (size_t cut : {size_t(0), size_t(1), text.find("\r\n") + 1, text.size() / 2 + 3, text.size()}) {
    std::string compressed = Gzip(text.substr(0, cut)) + Gzip("") + Gzip(text.substr(cut));
    Loaded want = Plain(Source(), text);
    for (unsigned threads : {0u, 2u})
      ExpectSame(want, Unzipped(Source(), compressed, threads), "cut " + std::to_string(cut));
  }
}

// A stream cut short or with a byte changed stops reading with one line;
// the lines read before are kept, as a prefix of the plain twin's.
TEST(Gzip, DamagedStreamKeepsTheLinesBefore) {
  const std::string text = Numbers(30000);
  const std::string compressed = Gzip(text);
  const Loaded whole = Plain(Source(), text);
  const Floats& x = dynamic_cast<const graph::DataSeriesArr&>(*whole.data.at("a")).data;
  struct Case {
    std::string name;
    std::string bytes;
    std::string reason;  // the start of the reason printed
    bool clean;          // no line before the stop is damaged
  };
  std::vector<Case> cases;
  for (size_t keep : {size_t(10), compressed.size() / 3, compressed.size() - 4})
    cases.push_back({"cut at " + std::to_string(keep), compressed.substr(0, keep), "compressed data ends early", true});
  std::string flipped = compressed;
  flipped[flipped.size() / 2] ^= 0x55;
  // Deflate data may decode to other text before the damage is found (at
  // the latest by the check at the member's end).
  cases.push_back({"a byte changed", flipped, "bad compressed data: ", false});
  std::string badCheck = compressed;
  badCheck[badCheck.size() - 6] ^= 1;  // the CRC of the text
  cases.push_back({"a wrong check", badCheck, "bad compressed data: incorrect data check", true});
  cases.push_back({"garbage after a member", compressed + "junk", "bad compressed data: ", true});

  for (const Case& c : cases) {
    Loaded single = Unzipped(Source(), c.bytes, 0);
    for (unsigned threads : {2u, 7u}) ExpectSame(single, Unzipped(Source(), c.bytes, threads), c.name);
    std::string_view printed = single.printed;
    size_t stop = printed.rfind("Stopped reading data.csv at line ");
    ASSERT_NE(stop, std::string_view::npos) << c.name << ": " << printed;
    ASSERT_EQ(printed.find('\n', stop), printed.size() - 1) << c.name;  // the last line
    size_t line = std::stoul(std::string(printed.substr(stop + 33)));
    EXPECT_NE(printed.find(": " + c.reason, stop), std::string_view::npos) << c.name << ": " << printed;
    const Floats kept = single.data.contains("a") ? dynamic_cast<const graph::DataSeriesArr&>(*single.data.at("a")).data
                                                   : Floats{};
    EXPECT_EQ(kept.size(), line < 2 ? 0 : line - 2) << c.name;  // line 1 is the skipped header
    // Text decoded from damaged data may hold other numbers; only clean
    // cases are compared value by value.
    if (!c.clean) continue;
    EXPECT_EQ(stop, 0u) << c.name << ": " << printed;
    ASSERT_LE(kept.size(), x.size()) << c.name;
    // An empty list may have no storage at all, which memcmp must not see.
    if (!kept.empty()) {
      EXPECT_EQ(std::memcmp(kept.data(), x.data(), kept.size() * sizeof(float)), 0) << c.name;
    }
  }
}

class GzipFile : public testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::filesystem::temp_directory_path() / ("gzip_test_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  std::string Write(const std::string& name, const std::string& bytes) {
    std::string path = (folder_ / name).string();
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  std::filesystem::path folder_;
};

// addToChart finds the magic by the content, not the name: a small file
// (one thread) and one large enough for every core load as their twins.
TEST_F(GzipFile, AddToChartReadsCompressedFiles) {
  for (int lines : {100, 250000}) {
    std::string text = Numbers(lines);
    std::string compressed = Gzip(text);
    if (lines > 1000) {
      ASSERT_GT(compressed.size(), 1u << 20);
    }
    CSVSource source = Source();
    source.Filename = Write("data.csv", compressed);
    Loaded got{Taken(), {}};
    graph::MemoryBudget memory(kNoLimit);
    testing::internal::CaptureStdout();
    auto status = source.addToChart(got.data, memory);
    got.printed = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(status.has_value());
    ExpectSame(Plain(source, text), got, std::to_string(lines) + " lines");
  }
}

// Only both magic bytes make a file compressed: a plain file that starts
// with gzip's first byte alone (0x1f) is read as text.
TEST_F(GzipFile, OneMagicByteIsText) {
  const struct {
    const char* name;
    std::string bytes;
    Floats x, y;
  } cases[] = {
      {"two lines", "\x1f" "1,2\n3,4\n", {0, 3}, {2, 4}},
      {"the byte alone", "\x1f", {0}, {0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const CSVSource source{Write("f.csv", c.bytes), {"x", "y"}, "", 0, 0};
    graph::SeriesMap data;
    graph::MemoryBudget memory(kNoLimit);
    testing::internal::CaptureStdout();
    auto status = source.addToChart(data, memory);
    const std::string printed = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(printed, "Parse line 1 col 0 as float failed\n");
    ASSERT_TRUE(data.contains("x") && data.contains("y"));
    EXPECT_EQ(dynamic_cast<const graph::DataSeriesArr&>(*data.at("x")).data, c.x);
    EXPECT_EQ(dynamic_cast<const graph::DataSeriesArr&>(*data.at("y")).data, c.y);
  }
}

}  // namespace
