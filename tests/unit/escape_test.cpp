// Names from outside input as they are printed: every class of control
// character becomes a visible escape, printable names stay as they are,
// and the printed text reads back as the name. The same names go through
// the pick line and through each load message that names something.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "csv_load.h"
#include "hostile_names.h"
#include "graph/data/config.h"
#include "graph/data/csv.h"
#include "graph/data/series.h"
#include "graph/draw/chart.h"
#include "graph/draw/pick.h"
#include "korvo/escape.h"
#include "korvo/pipeline.h"
#include "korvo/tex.h"

namespace {

using hostilenames::NameCase;
using hostilenames::Names;
using namespace std::string_literals;

// Reads printed text back into the name: the reverse of the escape, written
// from its documented rules. nullopt for text no name prints as.
std::optional<std::string> Unescape(std::string_view text) {
  // Takes lower-case digits only, so "1B" gives nullopt. An empty view gives 0 rather than
  // nullopt, which is why the callers also check how much text is left.
  auto hex = [](std::string_view digits) -> std::optional<uint32_t> {
    uint32_t value = 0;
    for (char c : digits) {
      int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
      if (digit < 0) return std::nullopt;
      value = value * 16 + uint32_t(digit);
    }
    return value;
  };
  std::string name;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      name += text[i];
      continue;
    }
    // Steps from the backslash to the letter after it. A backslash that ends the text starts no
    // escape, so the text is refused.
    if (++i == text.size()) return std::nullopt;
    switch (text[i]) {
      case '\\': name += '\\'; break;
      case 'n': name += '\n'; break;
      case 'r': name += '\r'; break;
      case 't': name += '\t'; break;
      case 'x': {
        auto byte = hex(text.substr(i + 1, 2));
        // substr cuts short at the end of the text, so one digit would still parse. The second
        // test demands both: for "\x1" the size is 3 and i is 1, so i + 2 reaches 3 and the text
        // is refused.
        if (!byte || i + 2 >= text.size()) return std::nullopt;
        name += char(*byte);
        i += 2;
        break;
      }
      case 'u': {
        auto code = hex(text.substr(i + 1, 4));
        if (!code || i + 4 >= text.size()) return std::nullopt;
        // Turns the code back into UTF-8, with two bytes below 0x800 and three from there on. 0085
        // gives c2 85; 2028 gives e2 80 a8. The last byte, with the low six bits, is shared by
        // both branches.
        if (*code < 0x800) {
          name += char(0xc0 | *code >> 6);
        } else {
          name += char(0xe0 | *code >> 12);
          name += char(0x80 | (*code >> 6 & 0x3f));
        }
        name += char(0x80 | (*code & 0x3f));
        // Skips the four digits; the loop's own ++i then moves past the last one.
        i += 4;
        break;
      }
      default:
        return std::nullopt;
    }
  }
  return name;
}

// True if text could be shown on a terminal without moving to another line
// or starting a control sequence.
bool SafeToPrint(std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x20 || byte == 0x7f) return false;
    // Reads 0 past the end, so a sequence cut off there matches none of the ranges below and
    // nothing outside the text is read.
    auto next = [&](size_t k) { return i + k < text.size() ? static_cast<unsigned char>(text[i + k]) : 0; };
    // The control characters U+0080 to U+009F take two bytes in UTF-8, c2 80 to c2 9f. c2 a0 and
    // above are let through.
    if (byte == 0xc2 && next(1) >= 0x80 && next(1) <= 0x9f) return false;
    // U+2028 and U+2029, the line and paragraph separators, are e2 80 a8 and e2 80 a9.
    if (byte == 0xe2 && next(1) == 0x80 && (next(2) == 0xa8 || next(2) == 0xa9)) return false;
  }
  return true;
}

TEST(EscapeName, EachClassOfControlCharacterBecomesVisible) {
  for (const NameCase& c : Names()) {
    std::string printed = korvo::EscapeName(c.name);
    EXPECT_EQ(printed, c.printed) << c.printed;
    EXPECT_TRUE(SafeToPrint(printed)) << c.printed;
  }
}

TEST(EscapeName, PrintedTextReadsBackAsTheName) {
  // Decodes the table's expected text, not the output of EscapeName, so the table and Unescape are
  // checked against each other on their own.
  for (const NameCase& c : Names()) EXPECT_EQ(Unescape(c.printed), c.name) << c.printed;
  // Random names over the bytes where the rules meet: control characters,
  // backslash and the letters after it, lead and continuation bytes.
  const std::string alphabet = "\x00\x07\n\r\t\x1b\\xu0a9\x7f\x80\x85\x9b\x9f\xa0\xa8\xa9\xc0\xc2\xe2\xed\xf0\xf4\xff"s;
  // The fixed seed gives the same names on every run, so a failure can be repeated.
  std::mt19937 random(23);
  // Lengths start at 0, so empty names are drawn too. The alphabet is built with the s suffix,
  // which keeps its leading NUL; from a plain literal the string would end there and be empty.
  std::uniform_int_distribution<size_t> length(0, 12), pick(0, alphabet.size() - 1);
  for (int round = 0; round < 20000; ++round) {
    std::string name;
    for (size_t n = length(random); n > 0; --n) name += alphabet[pick(random)];
    std::string printed = korvo::EscapeName(name);
    // Reading back the exact name also shows that no two of these names share a printed form.
    // ASSERT stops at the first bad name instead of repeating the failure for the remaining
    // rounds.
    ASSERT_EQ(Unescape(printed), name) << printed;
    ASSERT_TRUE(SafeToPrint(printed)) << printed;
  }
}

// ---- through the pick line and the load messages ----------------------------

TEST(HostileNames, PickLine) {
  for (const NameCase& c : Names()) {
    graph::Chart chart;
    graph::Plot plot;
    plot.Name = c.name;
    // The plot's ids start at 1, so picking id 8 below must print point 8 - 1 = 7, which lies
    // within its 10 points.
    plot.startuid = 1;
    plot.NumData = 10;
    chart.Plots.push_back(plot);
    testing::internal::CaptureStdout();
    graph::IsolatePickedPlot(chart, 8);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed + " 7\n");
  }
}

TEST(HostileNames, CsvMessagesNameTheSeriesAndTheFile) {
  for (const NameCase& c : Names()) {
    graph::SeriesMap taken;
    // Both names the source will define, its column and its row name, are taken beforehand, so one
    // load has to print both duplicate messages.
    taken.emplace(c.name, std::make_unique<graph::DataSeriesConst>(1.0f));
    taken.emplace(c.name + "+", std::make_unique<graph::DataSeriesConst>(1.0f));
    graph::CSVSource source{c.name, {c.name}, c.name + "+", 0, 0};
    auto r = csvtest::Load(source, "1\n" + std::string(graph::kMaxLineBytes + 1, '2') + "\n", std::move(taken));
    EXPECT_EQ(r.printed, "Stopped reading " + c.printed + " at line 2: line longer than 65535 bytes\n" +
                             "Multiple data sources called " + c.printed + " (ignoring definition from " +
                             c.printed + " )\n" + "Multiple data sources called " + c.printed +
                             "+ (ignoring row name definition from " + c.printed + " )\n");
  }
}

TEST(HostileNames, ConstantAlreadyTaken) {
  for (const NameCase& c : Names()) {
    graph::Config config;
    // Two constants share one name, and the expected output holds a single message: the first
    // definition takes the name without printing anything.
    config.ConstSources = {{c.name, 1}, {c.name, 2}};
    testing::internal::CaptureStdout();
    graph::Chart chart = graph::BuildChart(config);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Multiple data sources called " + c.printed + " (ignoring constant definition)\n");
  }
}

TEST(HostileNames, PipelineName) {
  for (const NameCase& c : Names()) {
    // "{}" is well-formed JSON of the wrong type, so decoding fails at the document itself and the
    // message consists of little more than the name.
    auto stages = korvo::DecodePipeline("{}", c.name);
    ASSERT_FALSE(stages.has_value());
    EXPECT_EQ(stages.error().text, "pipeline " + c.printed + ": document: expected an array, got object");
  }
}

TEST(HostileNames, TextureName) {
  for (const NameCase& c : Names()) {
    // Empty data is enough to fail, so no image is needed to get a message with the name in it.
    auto image = korvo::DecodePngRgba("", c.name);
    ASSERT_FALSE(image.has_value());
    EXPECT_EQ(image.error().text, "texture " + c.printed + ": PNG data ends early (truncated)");
  }
}

// File names: every name the file system takes (no NUL, no slash).
class HostileFileNames : public testing::Test {
 protected:
  // mkdtemp writes the final name over the X's, so the pattern has to be a writable array and not
  // a pointer to a literal.
  void SetUp() override {
    char pattern[] = "/tmp/tarnel-names-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // A NUL would end the path early when it is passed as a C string, and a slash would name a file
  // in another directory.
  static bool FileSystemTakes(const std::string& name) {
    return name.find('\0') == std::string::npos && name.find('/') == std::string::npos;
  }

  std::string dir_;
};

TEST_F(HostileFileNames, CsvFileThatCannotBeOpened) {
  for (const NameCase& c : Names()) {
    if (!FileSystemTakes(c.name)) continue;
    graph::SeriesMap data;
    // The directory exists but the file is never created, so opening fails on the last part of the
    // path. The directory's own name has nothing to escape and is expected as it stands.
    auto status = graph::CSVSource{dir_ + "/" + c.name, {"a"}, "", 0, 0}.addToChart(data);
    ASSERT_FALSE(status.has_value());
    EXPECT_EQ(status.error().text, "open " + dir_ + "/" + c.printed + ": No such file or directory");
  }
}

TEST_F(HostileFileNames, ConfigurationFile) {
  for (const NameCase& c : Names()) {
    if (!FileSystemTakes(c.name)) continue;
    std::string path = dir_ + "/" + c.name;
    // Must run before the file is written below, since the same path serves first as a missing
    // file and then as one with the wrong content.
    auto missing = graph::ChartFromConfigFile(path);
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error().text, "open " + dir_ + "/" + c.printed + ": No such file or directory");
    // The temporary stream closes at the end of this statement, so the text is in the file before
    // it is read back.
    std::ofstream(path) << "[]";
    auto wrong = graph::ChartFromConfigFile(path);
    ASSERT_FALSE(wrong.has_value());
    EXPECT_EQ(wrong.error().text, dir_ + "/" + c.printed + ": document: expected an object, got array");
  }
}

}  // namespace
