// Bad input a user can hand the viewer, without a window: configuration
// texts that must fail with one exact line, CSV bytes and CSV paths that must
// load what can be loaded and say what could not, and pipeline texts and PNG
// images that the render library must refuse with an exact error.
#include <grp.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "graph/draw/chart.h"
#include "graph/data/config.h"
#include "csv_load.h"
#include "graph/data/csv.h"
#include "korvo/pipeline.h"
#include "korvo/tex.h"
#include "png_encode.h"

namespace {

using Floats = std::vector<float>;

// ---- Configuration files ----------------------------------------------------

struct ConfigCase {
  // A label for failure messages: the test streams it after each check, so a failing case can be
  // told from its neighbours in the table.
  const char* what;
  std::string text;
  std::string error;  // the whole error line, after "chart.json: "
};

// Columns in the expected errors count from 1, and an unexpected end is reported one past the last
// byte: the "truncated" text has 23 characters, so its error names column 24. Type errors carry a
// path instead of a position, with array indexes counted from 0. In "column a number" the path
// ends in [2], so the null at index 1 draws no error of its own.
std::vector<ConfigCase> ConfigCases() {
  // The brackets balance, so this text parses, and used as the value of Plots it gets as far as
  // the type check: the outermost array is taken as the list and its first element, again an
  // array, is what the error names. The "100000 levels open" case has no closing half and fails in
  // the parser.
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  // Numeric limits are probed just outside the range. 9223372036854775808 is 2^63, one above the
  // largest signed 64-bit integer, and is reported as out of range; one below the smallest,
  // -9223372036854775809, gets the message that a fraction gets. Single precision ends near
  // 3.4028e38, so -3.5e38 is refused although a double holds it, and 1e400, which not even a
  // double holds, ends in the same message.
  return {
      {"truncated", R"({"Plots": [{"Name": "a")",
       "parse error at line 1, column 24: syntax error while parsing object - unexpected end of input; expected '}'"},
      {"empty file", "",
       "parse error at line 1, column 1: syntax error while parsing value - unexpected end of input; expected '[', "
       "'{', or a literal"},
      {"two values", "{} {}",
       "parse error at line 1, column 4: syntax error while parsing value - unexpected '{'; expected end of input"},
      {"trailing comma", R"({"Plots": [],})",
       "parse error at line 1, column 14: syntax error while parsing object key - unexpected '}'; expected string "
       "literal"},
      {"NaN literal", R"({"ConstSources": [{"Value": NaN}]})",
       "parse error at line 1, column 29: syntax error while parsing value - invalid literal; last read: '\"Value\": "
       "N'"},
      {"not UTF-8", "{\"Plots\": [{\"Name\": \"a\xff\"}]}",
       "parse error at line 1, column 23: syntax error while parsing value - invalid string: ill-formed UTF-8 byte; "
       "last read: '\"a\xff'"},
      {"byte-order mark", "\xEF\xBB\xBF{}",
       "parse error at line 1, column 1: syntax error while parsing value - unexpected byte-order mark"},
      {"an array", "[]", "document: expected an object, got array"},
      {"a string", R"("chart.csv")", "document: expected an object, got string"},
      {"sources an object", R"({"CSVSources": {"Filename": "a.csv"}})", "CSVSources: expected an array, got object"},
      {"source a number", R"({"CSVSources": [1]})", "CSVSources[0]: expected an object, got number"},
      {"file name a number", R"({"CSVSources": [{"Filename": 3}]})",
       "CSVSources[0].Filename: expected a string, got number"},
      {"columns one string", R"({"CSVSources": [{"ColumnNames": "a,b"}]})",
       "CSVSources[0].ColumnNames: expected an array, got string"},
      {"column a number", R"({"CSVSources": [{"ColumnNames": ["a", null, 2]}]})",
       "CSVSources[0].ColumnNames[2]: expected a string, got number"},
      {"skip rows in quotes", R"({"CSVSources": [{"SkipRows": "1"}]})",
       "CSVSources[0].SkipRows: expected an integer, got string"},
      {"skip rows a fraction", R"({"CSVSources": [{"SkipRows": 1.0}]})",
       "CSVSources[0].SkipRows: expected an integer, got number"},
      {"skip rows an exponent", R"({"CSVSources": [{"SkipRows": 1e2}]})",
       "CSVSources[0].SkipRows: expected an integer, got number"},
      {"skip rows above 64 bits", R"({"CSVSources": [{"SkipRows": 9223372036854775808}]})",
       "CSVSources[0].SkipRows: integer out of range"},
      {"skip rows below 64 bits", R"({"CSVSources": [{"SkipRows": -9223372036854775809}]})",
       "CSVSources[0].SkipRows: expected an integer, got number"},
      {"offset in quotes", R"({"CSVSources": [{"RowOffset": "0.5"}]})",
       "CSVSources[0].RowOffset: expected a number, got string"},
      {"offset beyond single precision", R"({"CSVSources": [{"RowOffset": 1e39}]})",
       "CSVSources[0].RowOffset: number out of single-precision range"},
      {"value just beyond single precision", R"({"ConstSources": [{"Value": -3.5e38}]})",
       "ConstSources[0].Value: number out of single-precision range"},
      {"value beyond double precision", R"({"ConstSources": [{"Value": 1e400}]})",
       "ConstSources[0].Value: number out of single-precision range"},
      {"constant name a list", R"({"ConstSources": [{"Name": ["c"]}]})",
       "ConstSources[0].Name: expected a string, got array"},
      {"separator of two characters", R"({"CSVSources": [{"Separator": ";;"}]})",
       "CSVSources[0].Separator: expected one character or \"blanks\""},
      {"separator a quote", R"({"CSVSources": [{}, {"Separator": "\""}]})",
       "CSVSources[1].Separator: expected one character or \"blanks\""},
      {"comment of two characters", R"({"CSVSources": [{"Comment": "//"}]})",
       "CSVSources[0].Comment: expected one character"},
      {"missing one string", R"({"CSVSources": [{"Missing": "NA"}]})",
       "CSVSources[0].Missing: expected an array, got string"},
      {"hidden a string", R"({"Plots": [{"Hidden": "yes"}]})", "Plots[0].Hidden: expected true or false, got string"},
      {"plots an object", R"({"Plots": {}})", "Plots: expected an array, got object"},
      {"style a boolean", R"({"Plots": [{"Style": true}]})", "Plots[0].Style: expected a string, got boolean"},
      {"channel an object", R"({"Plots": [{"X": {"a": 1}}]})", "Plots[0].X: expected a string, got object"},
      {"colour shift in quotes", R"({"Plots": [{"RandomizeColor": "0.5"}]})",
       "Plots[0].RandomizeColor: expected a number, got string"},
      {"100000 levels open", std::string(100000, '['),
       "parse error at line 1, column 100001: syntax error while parsing value - unexpected end of input; expected "
       "'[', '{', or a literal"},
      {"100000 levels as a plot", R"({"Plots": )" + deep + "}", "Plots[0]: expected an object, got array"},
      {"50 MB string as the plots", R"({"Plots": ")" + std::string(50 << 20, 'x') + R"("})",
       "Plots: expected an array, got string"},
  };
}

TEST(BadConfig, EachFailsWithItsLineNamingTheFile) {
  for (const ConfigCase& c : ConfigCases()) {
    // The second argument is the name that errors start with. The text itself comes from memory,
    // so no chart.json has to exist.
    auto config = graph::DecodeConfig(c.text, "chart.json");
    // A case that decodes after all ends the whole test here, because the next line needs an error
    // to read. A mere difference in wording is recorded and the loop goes on.
    ASSERT_FALSE(config.has_value()) << c.what;
    EXPECT_EQ(config.error().text, "chart.json: " + c.error) << c.what;
  }
}

// What decodes although it looks wrong: deep nesting under a key that names
// no field is skipped, a 50 MB name is kept whole, and of two equal keys the
// last one counts.
TEST(BadConfig, OddButValidFilesDecode) {
  auto deep = graph::DecodeConfig(R"({"Extra": )" + std::string(100000, '[') + std::string(100000, ']') + "}",
                                  "chart.json");
  ASSERT_TRUE(deep.has_value()) << deep.error().text;
  EXPECT_TRUE(deep->Plots.empty());

  auto big = graph::DecodeConfig(R"({"Plots": [{"Name": ")" + std::string(50 << 20, 'x') + R"("}]})", "chart.json");
  ASSERT_TRUE(big.has_value()) << big.error().text;
  // 50 << 20 is 52,428,800 bytes, the length of the name put in above, so a name cut short
  // anywhere would show. If the list were empty, at(0) would throw and fail the test instead of
  // reading past the end.
  EXPECT_EQ(big->Plots.at(0).Name.size(), size_t(50) << 20);

  auto twice = graph::DecodeConfig(R"({"Plots": [{"Name": "first"}], "Plots": [{"Name": "last"}]})", "chart.json");
  ASSERT_TRUE(twice.has_value()) << twice.error().text;
  // One plot, not two: the second list replaces the first instead of being appended to it. The
  // check has to stop the test on failure, since the next line indexes the list.
  ASSERT_EQ(twice->Plots.size(), 1u);
  EXPECT_EQ(twice->Plots[0].Name, "last");
}

// ---- CSV bytes ---------------------------------------------------------------

using csvtest::Load;
using csvtest::Values;

struct CsvCase {
  const char* what;
  // A std::string rather than a C string, because some cases hold NUL bytes, which would end a C
  // string early.
  std::string bytes;
  std::string printed;
  // One value per loaded row, with 0 where a field is absent or does not parse. The garbage case
  // splits at its two newlines into three rows. Column a fails in each, which gives three messages
  // and 0, 0, 0. Column b is absent from the first two rows, which gives 0 without a message, and
  // is 1 in the third, after the comma.
  Floats a, b;  // the columns a and b
};

TEST(BadCsv, LoadsWhatParsesAndSaysWhatDoesNot) {
  const graph::CSVSource source{"bad.csv", {"a", "b"}, "", 0, 0};
  // 70000 bytes is above the 65535 that the expected message gives as the limit. Loading stops at
  // such a line instead of skipping it: the rows before it are kept, and the valid row "3,3" after
  // it is not loaded.
  const std::string longLine(70000, '2');
  // Texts with NUL bytes need their length spelled out, or the string would end at the first NUL;
  // the number must be changed along with the text. The literal is split before the 4 because \04
  // would be read as one octal escape. With CR-only line ends the whole text is one row with the
  // fields "1", "2\r3" and "4\r": the second does not parse, so b is 0, and the third has no
  // column and is dropped without a message.
  const CsvCase cases[] = {
      {"binary garbage", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR,1", 18),
       "Parse line 1 col 0 as float failed\nParse line 2 col 0 as float failed\n"
       "Parse line 3 col 0 as float failed\n",
       {0, 0, 0}, {0, 0, 1}},
      {"NUL bytes in fields", std::string("1\0,2\n3,\0" "4\n", 10),
       "Parse line 1 col 0 as float failed\nParse line 2 col 1 as float failed\n", {0, 3}, {2, 0}},
      {"a 70000-byte line", "1,1\n" + longLine + "\n3,3\n",
       "Stopped reading bad.csv at line 2: line longer than 65535 bytes\n", {1}, {1}},
      {"a 70000-byte last line", "1,1\n" + longLine, "Stopped reading bad.csv at line 2: line longer than 65535 bytes\n",
       {1}, {1}},
      {"CR-only line ends: one line", "1,2\r3,4\r", "Parse line 1 col 1 as float failed\n", {1}, {0}},
  };
  for (const CsvCase& c : cases) {
    csvtest::Loaded loaded = Load(source, c.bytes);
    EXPECT_EQ(loaded.printed, c.printed) << c.what;
    EXPECT_EQ(Values(loaded.data, "a"), c.a) << c.what;
    EXPECT_EQ(Values(loaded.data, "b"), c.b) << c.what;
  }
}

// Column k holds the number k, so a value that lands in the wrong column is noticed. One line is
// 38,890 digits and 9,999 commas, 48,889 bytes in all, which stays below the 65535-byte line
// limit; many more columns would run into that limit instead.
TEST(BadCsv, TenThousandColumnsAllLoad) {
  graph::CSVSource source{"wide.csv", {}, "", 0, 0};
  std::string line;
  for (int k = 0; k < 10000; ++k) {
    source.ColumnNames.push_back("c" + std::to_string(k));
    line += (k ? "," : "") + std::to_string(k);
  }
  csvtest::Loaded loaded = Load(source, line + "\n" + line + "\n");
  EXPECT_EQ(loaded.printed, "");
  ASSERT_EQ(loaded.data.size(), 10000u);
  // The size check above covers the number of columns; the values are sampled at both ends and in
  // the middle. Whole numbers this small are exact as floats, so comparing for equality works.
  for (int k : {0, 1, 4999, 9999}) {
    float v = static_cast<float>(k);
    EXPECT_EQ(Values(loaded.data, "c" + std::to_string(k)), (Floats{v, v})) << k;
  }
}

// ---- CSV paths ---------------------------------------------------------------

class BadCsvPath : public testing::Test {
 protected:
  // Gives every test a fresh directory. mkdtemp writes the chosen name over the X characters, so
  // the pattern has to be a writable array and is copied into dir_ only afterwards. The directory
  // starts out open to its owner alone, hence the change of mode. A failed assertion here keeps
  // the test body from running.
  void SetUp() override {
    char pattern[] = "/tmp/tarnel-bad-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    // Readable and searchable for everyone, so only a file's own mode stops
    // another user.
    ASSERT_EQ(chmod(dir_.c_str(), 0755), 0);
  }
  // Also removes a file whose mode is 0, since deleting needs write permission on the directory
  // and not on the file. The forked children leave through _exit, so they do not get here and
  // cannot delete the directory under the parent.
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // Has no trailing slash; the tests append "/name" to it.
  std::string dir_;
};

struct PathResult {
  std::string error;    // addToChart's error text, "" when it succeeded
  std::string printed;  // what loading printed
  size_t series = 0;    // series added
};

// Loads into a new, empty map, so the final size is exactly what this one call added. Standard
// output is captured around the load alone and released before anything is checked, so that
// failure messages still reach the terminal.
PathResult AddToChart(const graph::CSVSource& source) {
  PathResult result;
  graph::SeriesMap data;
  testing::internal::CaptureStdout();
  auto status = source.addToChart(data);
  result.printed = testing::internal::GetCapturedStdout();
  if (!status) result.error = status.error().text;
  result.series = data.size();
  return result;
}

// Paths that cannot be opened, and devices, which are refused like them
// (/dev/urandom would never end: a parse failure and a value per line until
// memory runs out; /dev/zero is one endless line), add nothing, not even
// the RowName series. A name ending in a NUL byte is refused although the
// file named by its part before the NUL exists.
TEST_F(BadCsvPath, UnopenablePathsAndDevicesAddNothing) {
  // The stream is a temporary that closes at the end of this statement, so the two rows are in the
  // file before the loader opens it.
  std::ofstream(dir_ + "/n.csv") << "1\n2\n";
  // The NUL is appended as a string of one character, because a NUL inside a literal would be lost
  // when the literal is converted. The expected error shows it as the four printable characters
  // \x00.
  const struct {
    std::string path, error;
  } cases[] = {
      {dir_ + "/none.csv", "open " + dir_ + "/none.csv: No such file or directory"},
      {dir_ + "/n.csv" + std::string(1, '\0'), "open " + dir_ + "/n.csv\\x00: Invalid argument"},
      {"/dev/urandom", "open /dev/urandom: a device, not a file"},
      {"/dev/zero", "open /dev/zero: a device, not a file"},
      {"/dev/null", "open /dev/null: a device, not a file"},
  };
  for (const auto& c : cases) {
    PathResult result = AddToChart({c.path, {"a"}, "t", 0, 0});
    EXPECT_EQ(result.error, c.error);
    EXPECT_EQ(result.printed, "");
    EXPECT_EQ(result.series, 0u);
  }
}

// A JSON "\u0000" in Filename reaches the loader whole, which refuses it
// rather than opening the file named by the part before the NUL.
TEST_F(BadCsvPath, NulInTheConfiguredFilenameIsRefused) {
  std::ofstream(dir_ + "/n.csv") << "1\n2\n";
  auto config = graph::DecodeConfig(R"({"CSVSources": [{"Filename": ")" + dir_ +
                                        R"(/n.csv\u0000x", "ColumnNames": ["a"], "RowName": "t"}]})",
                                    "chart.json");
  ASSERT_TRUE(config.has_value()) << config.error().text;
  PathResult result = AddToChart(config->CSVSources.at(0));
  EXPECT_EQ(result.error, "open " + dir_ + "/n.csv\\x00x: Invalid argument");
  EXPECT_EQ(result.printed, "");
  EXPECT_EQ(result.series, 0u);
}

// Root reads any file whatever its mode, so the load runs in a child that
// has become the user nobody first (or stays the ordinary user it is).
TEST_F(BadCsvPath, UnreadableFileAddsNothing) {
  const std::string path = dir_ + "/secret.csv";
  std::ofstream(path) << "1\n2\n";
  // The mode is dropped only after the content is written; an ordinary user could not open the
  // file for writing afterwards.
  ASSERT_EQ(chmod(path.c_str(), 0), 0);

  // The pipe has to exist before the fork so that both processes hold it. The child reports
  // through it because a test assertion that fails in the child would not be seen by the parent.
  int pipe_fds[2];
  ASSERT_EQ(pipe(pipe_fds), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(pipe_fds[0]);
    constexpr uid_t kNobody = 65534;
    // The user id has to go last: once it is no longer root, the process may not change its groups
    // any more. Clearing the supplementary groups matters too, as they would otherwise stay those
    // of root. Exit code 3 marks a failure here, apart from 4 for a report that was not fully
    // written.
    if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setresgid(kNobody, kNobody, kNobody) != 0 ||
                           setresuid(kNobody, kNobody, kNobody) != 0)) {
      _exit(3);
    }
    graph::SeriesMap data;
    auto status = graph::CSVSource{path, {"a"}, "t", 0, 0}.addToChart(data);
    std::string report = (status ? std::string("loaded") : status.error().text) + "|" + std::to_string(data.size());
    ssize_t written = write(pipe_fds[1], report.data(), report.size());
    _exit(written == ssize_t(report.size()) ? 0 : 4);
  }
  // Without this close the parent would itself keep the write end open, and the loop below would
  // wait for an end of file that never comes.
  close(pipe_fds[1]);
  std::string report;
  char buffer[512];
  // Reads to the end before waiting for the child. The other way round, a child blocked on a full
  // pipe and a parent waiting for its exit would hold each other up.
  for (ssize_t got; (got = read(pipe_fds[0], buffer, sizeof buffer)) > 0;) report.append(buffer, got);
  close(pipe_fds[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
  EXPECT_EQ(report, "open " + path + ": Permission denied|0");
}

// ---- Configuration paths -----------------------------------------------------

// Runs work in a child process and returns what it wrote, or nothing when it
// has not ended within the deadline (the child is then killed): a call that
// waits for ever must fail the test, not hang it.
std::optional<std::string> InChildWithin(const std::function<std::string()>& work, std::chrono::seconds deadline) {
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return std::nullopt;
  pid_t child = fork();
  if (child < 0) return std::nullopt;
  if (child == 0) {
    close(pipe_fds[0]);
    std::string report = work();
    ssize_t written = write(pipe_fds[1], report.data(), report.size());
    // Leaves with _exit so that the copied test program does not run its exit handlers or print
    // buffered output a second time.
    _exit(written == ssize_t(report.size()) ? 0 : 4);
  }
  close(pipe_fds[1]);
  std::string report;
  // A fixed point in time, not a timeout per read, so output arriving in pieces cannot stretch the
  // wait: with a deadline of 10 s, a read that finishes after 4 s leaves about 6000 ms for the
  // next poll.
  auto end = std::chrono::steady_clock::now() + deadline;
  pollfd readable{pipe_fds[0], POLLIN, 0};
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    // The time left is tested first because poll takes a negative timeout as waiting for ever. A
    // result of 0 is a timeout and -1 an error, and both give up on the child.
    if (left.count() <= 0 || poll(&readable, 1, int(left.count())) <= 0) {
      kill(child, SIGKILL);
      // Collects the killed child, which would otherwise stay behind as a zombie for the rest of
      // the test run.
      waitpid(child, nullptr, 0);
      close(pipe_fds[0]);
      return std::nullopt;
    }
    char buffer[512];
    // When the child closes its end, poll wakes up even though only input was asked for, and the
    // read returns 0, which ends the loop.
    ssize_t got = read(pipe_fds[0], buffer, sizeof buffer);
    if (got <= 0) break;
    report.append(buffer, got);
  }
  close(pipe_fds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return report;
}

// The configuration path has the guards of a CSV path: a device is refused
// (/dev/zero would be read until memory runs out), a named pipe that no
// program writes to reads as empty at once, so it fails to decode, instead
// of waiting for a writer. Each error comes before anything is built.
TEST_F(BadCsvPath, ConfigurationPathsRefusedOrReadWithoutWaiting) {
  const std::string fifo = dir_ + "/chart.json";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // The directory's error starts with "read" and not "open": opening it succeeds, and it is the
  // first read that fails.
  const struct {
    std::string path, error;
  } cases[] = {
      {"/dev/zero", "open /dev/zero: a device, not a file"},
      {"/dev/null", "open /dev/null: a device, not a file"},
      {fifo, fifo + ": parse error at line 1, column 1: syntax error while parsing value - unexpected end of input; "
                    "expected '[', '{', or a literal"},
      {dir_, "read " + dir_ + ": Is a directory"},
      {dir_ + "/none.json", "open " + dir_ + "/none.json: No such file or directory"},
  };
  for (const auto& c : cases) {
    // Output is captured inside the child, since the parent cannot see what the child's copy of
    // the capture holds. It is appended after a bar, so comparing with the error plus a bare "|"
    // also requires that nothing was printed.
    std::optional<std::string> error = InChildWithin(
        [&] {
          testing::internal::CaptureStdout();
          auto chart = graph::ChartFromConfigFile(c.path);
          std::string printed = testing::internal::GetCapturedStdout();
          return (chart ? std::string("built") : chart.error().text) + "|" + printed;
        },
        std::chrono::seconds(10));
    ASSERT_TRUE(error.has_value()) << c.path << ": still reading after 10 s";
    EXPECT_EQ(*error, c.error + "|") << c.path;
  }
}

// ---- Pipelines and PNG images ------------------------------------------------

TEST(BadPipeline, EachFailsWithItsLineNamingThePipeline) {
  // A number in brackets is the position of a stage, while texture units are object keys and
  // appear after a dot. Index 2147483648 is 2^31, one above the largest 32-bit signed integer.
  const struct {
    const char* what;
    const char* text;
    const char* error;  // after "pipeline bad: "
  } cases[] = {
      {"not JSON", "stages:\n  - Fbo: staging\n",
       "parse error at line 1, column 1: syntax error while parsing value - invalid literal; last read: 's'"},
      {"byte-order mark", "\xEF\xBB\xBF[]",
       "parse error at line 1, column 1: syntax error while parsing value - unexpected byte-order mark"},
      {"an object", R"({"Fbo": "staging"})", "document: expected an array, got object"},
      {"a stage a string", R"(["staging"])", "[0]: expected an object, got string"},
      {"shader a number", R"([{"Shader": 3}])", "[0].Shader: expected a string, got number"},
      {"unit not a number", R"([{"Textures": {"first": "a.png"}}])", "[0].Textures.first: key must be a whole number"},
      {"two bad units, the one sorting first named", R"([{"Textures": {"x": "a.png", "1": 5}}])",
       "[0].Textures.1: expected a string, got number"},
      {"index a fraction", R"([{"FboTextures": {"0": {"Index": 0.5}}}])",
       "[0].FboTextures.0.Index: expected an integer, got number"},
      {"index beyond 32 bits", R"([{"FboTextures": {"0": {"Index": 2147483648}}}])",
       "[0].FboTextures.0.Index: integer out of range"},
      {"size in quotes", R"([{"FboTextures": {"0": {"AbsSize": ["64", "64"]}}}])",
       "[0].FboTextures.0.AbsSize[0]: expected an integer, got string"},
      {"clear a number", R"([{"Clearfirst": 1}])", "[0].Clearfirst: expected true or false, got number"},
  };
  for (const auto& c : cases) {
    auto stages = korvo::DecodePipeline(c.text, "bad");
    ASSERT_FALSE(stages.has_value()) << c.what;
    EXPECT_EQ(stages.error().text, std::string("pipeline bad: ") + c.error) << c.what;
  }
}

// A 2 x 2 image of one layout.
std::string Png(int colorType, int bitDepth, size_t bytesPerPixel) {
  testpng::Image image;
  image.width = image.height = 2;
  image.color_type = colorType;
  image.bit_depth = bitDepth;
  image.data.assign(4 * bytesPerPixel, 200);
  return testpng::Encode(image);
}

TEST(BadPng, TruncatedOrRefusedLayoutsFailWithTheirLine) {
  const std::string rgba = Png(PNG_COLOR_TYPE_RGB_ALPHA, 8, 4);
  const std::string rgb = Png(PNG_COLOR_TYPE_RGB, 8, 3);
  // The 8 bytes kept by "signature only" are the PNG signature. A PNG ends in a 12-byte IEND
  // chunk, so cutting off 20 bytes also removes 8 from the chunk before it. A whole RGB image is
  // refused for its format, but a cut one is reported as truncated, so running out of data takes
  // precedence over the layout.
  const struct {
    const char* what;
    std::string bytes;
    const char* error;
  } cases[] = {
      {"empty", "", "texture t.png: PNG data ends early (truncated)"},
      {"signature only", rgba.substr(0, 8), "texture t.png: PNG data ends early (truncated)"},
      {"cut in the pixel data", rgba.substr(0, rgba.size() - 20), "texture t.png: PNG data ends early (truncated)"},
      {"a GIF", std::string("GIF89a\2\0\2\0\0\0\0;", 14), "texture t.png: Not a PNG file"},
      {"RGB without alpha", rgb, "texture t.png decoded unrecognized format RGB 8-bit"},
      {"RGB without alpha, cut in the pixel data", rgb.substr(0, rgb.size() - 20),
       "texture t.png: PNG data ends early (truncated)"},
      {"16-bit RGBA", Png(PNG_COLOR_TYPE_RGB_ALPHA, 16, 8),
       "texture t.png decoded unrecognized format RGBA 16-bit"},
  };
  for (const auto& c : cases) {
    auto image = korvo::DecodePngRgba(c.bytes, "t.png");
    ASSERT_FALSE(image.has_value()) << c.what;
    EXPECT_EQ(image.error().text, c.error) << c.what;
  }
}

}  // namespace
