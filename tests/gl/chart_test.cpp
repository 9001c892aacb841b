// Building the chart from its configuration against the real driver: the
// series "Zero" and name clashes between sources, channel lists by style,
// colour shifts, failing CSV sources and configuration files that cannot be
// read or decoded.
#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "gl_context.h"
#include "graph/draw/chart.h"
#include "status_assert.h"

namespace {

// A fresh folder for the test's files, removed afterwards.
class ChartTest : public GlTest {
 protected:
  void SetUp() override {
    std::string pattern = testing::TempDir() + "chart_test_XXXXXX";
    // mkdtemp replaces the six X's inside the string it is given, so pattern must be writable and
    // holds the real folder name only after this call. It is read again just below for that
    // reason.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    // The trailing slash lets tests join a file name straight onto folder_.
    folder_ = pattern + "/";
  }

  void TearDown() override {
    // Tests leave their files where they wrote them; this removes the folder with everything in
    // it, before the base class takes down its own state.
    std::filesystem::remove_all(folder_);
    GlTest::TearDown();
  }

  // Writes text to name in the folder; returns the file's path.
  std::string Write(const std::string& name, const std::string& text) {
    std::string path = folder_ + name;
    // The stream is a temporary, so it is flushed and closed at the end of this statement. The
    // file is complete on disk before the path is returned and a loader opens it. An existing file
    // of that name is overwritten.
    std::ofstream(path) << text;
    return path;
  }

  std::string folder_;
};

// The chart BuildChart makes, with what it printed.
struct Built {
  graph::Chart chart;
  std::string out;
};

// Captures stdout around the build alone, so out holds just the messages BuildChart printed.
// Captures cannot nest: do not call this while another capture is open.
Built BuildPrinting(const graph::Config& config) {
  testing::internal::CaptureStdout();
  graph::Chart chart = graph::BuildChart(config);
  return {std::move(chart), testing::internal::GetCapturedStdout()};
}

// Returns null both when the name is missing and when its series is not a constant, so a test
// expecting null also checks the series by another route, such as its number of values. The
// pointer is borrowed from the chart and must not outlive it.
const graph::DataSeriesConst* ConstantOf(const graph::Chart& chart, const std::string& name) {
  auto found = chart.Data.find(name);
  return found == chart.Data.end() ? nullptr : dynamic_cast<const graph::DataSeriesConst*>(found->second.get());
}

// Names come in the iteration order of chart.Data. The expectations list them sorted, so they also
// depend on that map being ordered by key.
std::vector<std::string> Names(const graph::Chart& chart) {
  std::vector<std::string> names;
  for (const auto& [name, series] : chart.Data) names.push_back(name);
  return names;
}

// The buffer that feeds attribute location of the plot's vertex array.
GLint BufferOf(const graph::Plot& plot, GLuint location) {
  glBindVertexArray(plot.vao);
  // The start value -1 is no buffer name, so a query that writes nothing cannot pass for a match.
  // The plot's vertex array stays bound afterwards.
  GLint buffer = -1;
  glGetVertexAttribiv(location, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING, &buffer);
  return buffer;
}

graph::CSVSource CsvOf(const std::string& filename, std::vector<std::string> columns) {
  graph::CSVSource source;
  source.Filename = filename;
  source.ColumnNames = std::move(columns);
  return source;
}

// An empty x leaves the X channel unset like the other channels, and unset channels read the
// series "Zero". Such a plot needs no data source at all.
graph::PlotConfig ScatterOf(const std::string& x, float randomize = 0) {
  graph::PlotConfig plot;
  plot.Name = "p";
  plot.Style = "Scatter";
  plot.X = x;
  plot.RandomizeColor = randomize;
  return plot;
}

TEST_F(ChartTest, EmptyConfigHoldsOnlyZero) {
  Built built = BuildPrinting(graph::Config{});
  EXPECT_EQ(built.out, "");
  EXPECT_EQ(Names(built.chart), std::vector<std::string>{"Zero"});
  ASSERT_NE(ConstantOf(built.chart, "Zero"), nullptr);
  EXPECT_EQ(ConstantOf(built.chart, "Zero")->value, 0.0f);
  EXPECT_TRUE(built.chart.Plots.empty());

  // An empty object and a bare null with white space around it both decode to an empty
  // configuration rather than an error.
  for (const char* text : {"{}", " null \n"}) {
    auto chart = graph::ChartFromConfigFile(Write("empty.json", text));
    ASSERT_TRUE(Ok(chart)) << text;
    EXPECT_EQ(Names(*chart), std::vector<std::string>{"Zero"}) << text;
    EXPECT_TRUE(chart->Plots.empty()) << text;
  }
}

TEST_F(ChartTest, ConstantNamedZeroTakesItsPlace) {
  graph::Config config;
  config.ConstSources = {{"Zero", 3.5f}};
  config.Plots = {ScatterOf("")};
  Built built = BuildPrinting(config);
  EXPECT_EQ(built.out, "");
  EXPECT_EQ(Names(built.chart), std::vector<std::string>{"Zero"});
  ASSERT_NE(ConstantOf(built.chart, "Zero"), nullptr);
  EXPECT_EQ(ConstantOf(built.chart, "Zero")->value, 3.5f);
  // Every empty channel reads that constant.
  const graph::Plot& plot = built.chart.Plots.at(0);
  // The eight channels of a scatter plot sit at attribute locations 1 to 8, so Y, the second
  // channel, is at location 2.
  for (GLuint location = 1; location <= 8; ++location)
    EXPECT_EQ(BufferOf(plot, location), GLint(built.chart.Data.at("Zero")->VBO())) << location;
}

TEST_F(ChartTest, CsvColumnNamedZeroTakesItsPlace) {
  graph::Config config;
  config.CSVSources = {CsvOf(Write("zero.csv", "1,2\n3,4\n5,6\n"), {"Zero", "Other"})};
  // This constant must lose to the CSV column of the same name: the message is printed, 9 is
  // dropped, and "Zero" keeps the three values 1, 3 and 5 from the file.
  config.ConstSources = {{"Zero", 9.0f}};
  config.Plots = {ScatterOf("Other")};
  Built built = BuildPrinting(config);
  EXPECT_EQ(built.out, "Multiple data sources called Zero (ignoring constant definition)\n");
  EXPECT_EQ(Names(built.chart), (std::vector<std::string>{"Other", "Zero"}));
  EXPECT_EQ(ConstantOf(built.chart, "Zero"), nullptr);
  EXPECT_EQ(built.chart.Data.at("Zero")->NumValues(), 3u);
  const graph::Plot& plot = built.chart.Plots.at(0);
  EXPECT_EQ(plot.NumData, 3u);
  // Location 2 is Y, which the plot leaves unset, so it must read the CSV column that took the
  // name "Zero" and not a constant.
  EXPECT_EQ(BufferOf(plot, 2), GLint(built.chart.Data.at("Zero")->VBO()));
}

TEST_F(ChartTest, TakenConstantNamesKeepTheFirstSeries) {
  graph::Config config;
  config.CSVSources = {CsvOf(Write("a.csv", "1\n2\n"), {"Col"})};
  // Two kinds of clash in one list: "Col" is already a CSV column, and the second "Two" repeats an
  // earlier constant. The messages follow the order of this list, and "Two" stays 2 rather than 5.
  config.ConstSources = {{"Two", 2.0f}, {"Col", 7.0f}, {"Two", 5.0f}};
  Built built = BuildPrinting(config);
  EXPECT_EQ(built.out,
            "Multiple data sources called Col (ignoring constant definition)\n"
            "Multiple data sources called Two (ignoring constant definition)\n");
  ASSERT_NE(ConstantOf(built.chart, "Two"), nullptr);
  EXPECT_EQ(ConstantOf(built.chart, "Two")->value, 2.0f);
  EXPECT_EQ(ConstantOf(built.chart, "Col"), nullptr);
  EXPECT_EQ(built.chart.Data.at("Col")->NumValues(), 2u);
  EXPECT_EQ(Names(built.chart), (std::vector<std::string>{"Col", "Two", "Zero"}));
}

TEST_F(ChartTest, ChannelsFollowTheStyle) {
  graph::PlotConfig full;
  full.X = "x";
  full.Y = "y";
  full.Z = "z";
  full.S = "s";
  full.R = "r";
  full.G = "g";
  full.B = "b";
  full.A = "a";
  full.CY = "cy";
  full.MinY = "lo";
  full.MaxY = "hi";
  // The order of the channels is part of the contract, since a channel's place in Values decides
  // the attribute it feeds. Candles append their three extra channels after these eight.
  const std::vector<std::string> eight{"x", "y", "z", "s", "r", "g", "b", "a"};
  std::vector<std::string> eleven = eight;
  eleven.insert(eleven.end(), {"cy", "lo", "hi"});

  graph::Config config;
  // The style is matched with its case: "Candle" gets eleven channels, while "candle" and the
  // empty style get the same eight as the others. No source defines these series names, so the
  // test looks at Values and leaves the printed output alone.
  for (const char* style : {"Candle", "candle", "Scatter", "Line", ""}) {
    config.Plots.push_back(full);
    config.Plots.back().Style = style;
  }
  // An unset channel keeps its place as "Zero" instead of being left out: Y stays at index 1 and
  // MaxY at index 10 of the eleven.
  graph::PlotConfig sparse;
  sparse.Style = "Candle";
  sparse.Y = "y";
  sparse.MaxY = "hi";
  config.Plots.push_back(sparse);

  Built built = BuildPrinting(config);
  const auto& plots = built.chart.Plots;
  ASSERT_EQ(plots.size(), 6u);
  EXPECT_EQ(plots[0].Values, eleven);
  for (size_t i = 1; i <= 4; ++i) EXPECT_EQ(plots[i].Values, eight) << plots[i].Style;
  EXPECT_EQ(plots[1].Style, "candle");
  EXPECT_EQ(plots[5].Values, (std::vector<std::string>{"Zero", "y", "Zero", "Zero", "Zero", "Zero", "Zero", "Zero",
                                                       "Zero", "Zero", "hi"}));
}

TEST_F(ChartTest, EveryPlotTakesOneColourDraw) {
  graph::Config plain;
  plain.Plots = {ScatterOf("", 0), ScatterOf("", 0.5f), ScatterOf("", 0.5f)};
  graph::Config randomized = plain;
  // The two configurations differ in the first plot's strength alone. If a plot of strength 0
  // skipped its draw, plots 1 and 2 would take other draws in one chart than in the other, and
  // their colours would change when an unrelated plot is edited.
  randomized.Plots[0].RandomizeColor = 0.3f;

  graph::Chart a = BuildPrinting(plain).chart;
  graph::Chart b = BuildPrinting(randomized).chart;
  graph::Chart again = BuildPrinting(randomized).chart;

  EXPECT_EQ(a.Plots[0].ColorShift, (std::array<float, 3>{0, 0, 0}));
  EXPECT_EQ(a.Plots[1].ColorShift, b.Plots[1].ColorShift);
  EXPECT_EQ(a.Plots[2].ColorShift, b.Plots[2].ColorShift);
  EXPECT_NE(b.Plots[1].ColorShift, b.Plots[2].ColorShift);  // a new draw per plot
  // Building again must repeat the shifts, so the generator has to start afresh for each chart and
  // not run on from the last one.
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(b.Plots[i].ColorShift, again.Plots[i].ColorShift) << i;

  // The three factors are one sine at phases a third of a turn apart, scaled
  // by the strength: none exceeds it and they sum to about 0.
  for (const graph::Plot& plot : b.Plots) {
    const auto& shift = plot.ColorShift;
    // The first plot is recognised by its address, so the loop must go on taking plots by
    // reference; a copy would never match.
    const float strength = &plot == &b.Plots[0] ? 0.3f : 0.5f;
    for (float component : shift) EXPECT_LE(std::fabs(component), strength);
    // The phases 2.0944 and 4.1888 are rounded thirds of a turn and the components are single
    // precision, so the sum is near 0 but need not be exactly 0.
    EXPECT_NEAR(shift[0] + shift[1] + shift[2], 0.0f, 1e-3f);
    // The absolute values of three sines a third of a turn apart sum to between about 1.73 and 2,
    // so the total exceeds the strength at any angle. For 0.3 it is at least about 0.52. This
    // catches shifts that are all near zero.
    EXPECT_GT(std::fabs(shift[0]) + std::fabs(shift[1]) + std::fabs(shift[2]), strength);
  }
}

// The shifts are pinned: plot k takes draw k of a 64-bit Mersenne Twister
// seeded with 20260101, its top 53 bits scaled to [0, 1); changing the
// generator changes the colours of every chart. Each shift then follows its
// arithmetic bit for bit: θ = (u × 3.1416) × 2 in double, each
// sine rounded to single before the product in single.
TEST_F(ChartTest, ColourShiftsFollowTheDrawsOfTheFixedSeedGenerator) {
  graph::Config config;
  config.Plots = {ScatterOf("", 0.3f)};
  for (int k = 1; k < 8; ++k) config.Plots.push_back(ScatterOf("", 1));
  graph::Chart chart = BuildPrinting(config).chart;

  std::mt19937_64 reference(20260101);
  bool someRedDownwards = false;
  for (size_t k = 0; k < config.Plots.size(); ++k) {
    // Dropping the low 11 bits leaves 53, which a double holds exactly, so the scaling does not
    // round and u stays below 1.
    const double u = double(reference() >> 11) * 0x1p-53;
    // For example u = 0.75 gives theta = 4.7124, whose sine is about -1, so red moves down by
    // nearly the whole strength.
    const double theta = (u * 3.1416) * 2;
    const float strength = config.Plots[k].RandomizeColor;
    const std::array<float, 3> expected{float(std::sin(theta)) * strength, float(std::sin(theta + 2.0944)) * strength,
                                        float(std::sin(theta + 4.1888)) * strength};
    const std::array<float, 3>& shift = chart.Plots.at(k).ColorShift;
    // Comparing bits also tells 0 from -0, which a comparison of floats would let pass.
    for (int c = 0; c < 3; ++c)
      EXPECT_EQ(std::bit_cast<uint32_t>(shift[c]), std::bit_cast<uint32_t>(expected[c]))
          << "plot " << k << " channel " << c << ": " << shift[c] << ", want " << expected[c];
    // Red goes down when theta lies past half a turn, that is for u above about one half. Draws
    // confined to the lower half would never set this flag.
    if (strength == 1 && shift[0] < 0) someRedDownwards = true;
  }
  // Draws cover all of [0, 1): half of them turn red down.
  EXPECT_TRUE(someRedDownwards);
}

TEST_F(ChartTest, UnopenableCsvIsReportedAndLoadingGoesOn) {
  const std::string missing = folder_ + "missing.csv";
  graph::Config config;
  config.CSVSources = {CsvOf(missing, {"Lost"}), CsvOf(Write("b.csv", "1,2\n"), {"Kept", "Also"})};
  config.Plots = {ScatterOf("Kept")};
  Built built = BuildPrinting(config);
  // The exact text matters: one line with the path and the system's reason. The sources after the
  // failed one still load, and "Lost" gets no series.
  EXPECT_EQ(built.out, "open " + missing + ": No such file or directory\n");
  EXPECT_EQ(Names(built.chart), (std::vector<std::string>{"Also", "Kept", "Zero"}));
  ASSERT_EQ(built.chart.Plots.size(), 1u);
  EXPECT_EQ(built.chart.Plots[0].NumData, 1u);
}

TEST_F(ChartTest, ConfigFromFileBuildsTheChart) {
  const std::string csv = Write("d.csv", "skip\n1,10\n2,20\n3,30\n");
  // The keys are spelled in mixed case on purpose: "csvsources" and "filename" must be found all
  // the same, and the unknown key "Colour" must be ignored without a message. SkipRows passes over
  // the first line, which holds no numbers.
  const std::string path = Write("chart.json", R"({"csvsources": [{"filename": ")" + csv +
                                                   R"(", "ColumnNames": ["X", "Y"], "SkipRows": 1}],
    "ConstSources": [{"Name": "Big", "Value": 0.25}],
    "Plots": [{"Name": "dots", "Style": "Scatter", "X": "X", "Y": "Y", "S": "Big", "Colour": "red"}]})");
  testing::internal::CaptureStdout();
  auto chart = graph::ChartFromConfigFile(path);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  ASSERT_TRUE(Ok(chart));
  EXPECT_EQ(Names(*chart), (std::vector<std::string>{"Big", "X", "Y", "Zero"}));
  ASSERT_EQ(chart->Plots.size(), 1u);
  EXPECT_EQ(chart->Plots[0].Name, "dots");
  EXPECT_EQ(chart->Plots[0].NumData, 3u);
  EXPECT_EQ(chart->Plots[0].Values,
            (std::vector<std::string>{"X", "Y", "Zero", "Big", "Zero", "Zero", "Zero", "Zero"}));
}

TEST_F(ChartTest, UnreadableOrUndecodableConfigFailsBeforeAnyCsvIsOpened) {
  // Each config names a CSV file that does not exist: opening it would print.
  const std::string csv = R"({"Filename": ")" + folder_ + R"(absent.csv", "ColumnNames": ["X"]})";
  struct Case {
    std::string name;
    std::string text;
  };
  // The four ways to fail are text that breaks off, a fraction where a whole number belongs, a
  // number where a string belongs, and a second value after the first. In each the CSV source
  // comes before the fault, so a loader that opened sources while decoding would be caught.
  for (const Case& c : {Case{"syntax.json", R"({"CSVSources": [)" + csv + R"(], "Plots": [)"},
                        Case{"skiprows.json", R"({"CSVSources": [)" + csv + R"(, {"SkipRows": 1.5}]})"},
                        Case{"type.json", R"({"CSVSources": [)" + csv + R"(], "Plots": [{"Name": 5}]})"},
                        Case{"two.json", R"({"CSVSources": [)" + csv + R"(]} {})"}}) {
    const std::string path = Write(c.name, c.text);
    testing::internal::CaptureStdout();
    auto chart = graph::ChartFromConfigFile(path);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << c.name;
    ASSERT_FALSE(chart.has_value()) << c.name;
    EXPECT_NE(chart.error().text.find(path), std::string::npos) << chart.error().text;
  }

  const std::string absent = folder_ + "absent.json";
  auto chart = graph::ChartFromConfigFile(absent);
  ASSERT_FALSE(chart.has_value());
  EXPECT_NE(chart.error().text.find(absent), std::string::npos) << chart.error().text;
  // A folder is a path that exists but cannot be read as a file. Only the failure is checked here,
  // not its text.
  auto folder = graph::ChartFromConfigFile(folder_);
  ASSERT_FALSE(folder.has_value());
}

}  // namespace
