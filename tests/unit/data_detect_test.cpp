// Detection of a data file's layout from its first lines, and the chart
// configuration such files make.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "graph/data/config.h"
#include "graph/data/config_json.h"
#include "graph/data/data_chart.h"
#include "graph/data/data_detect.h"

namespace {

using graph::DataLayout;
using graph::DetectDataLayout;

// Names joined by '|'; per column 'N' for numbers, 'I' for numbers that
// never decrease, '-' for text.
std::string Names(const DataLayout& layout) {
  std::string text;
  // The bar goes in only once some text is there, so an empty first name would leave no mark of
  // its column.
  for (const auto& column : layout.columns) text += (text.empty() ? "" : "|") + column.name;
  return text;
}

std::string Kinds(const DataLayout& layout) {
  std::string text;
  // The order of the tests matters: a column that never decreases shows as 'I' whatever its
  // numeric flag says, so 'N' means numbers that fall somewhere.
  for (const auto& column : layout.columns) text += column.neverDecreases ? 'I' : column.numeric ? 'N' : '-';
  return text;
}

// Each row gives a whole file and the layout expected from it. In the first, a goes from 2 to 1
// while t and b rise, hence "INI". One word among ten values leaves a column numeric, and a lone
// header line counts as data, so its columns get the names col0 and col1.
TEST(DataDetect, TableOfSmallFiles) {
  const struct {
    const char* name;
    std::string text;
    // Either the separator character itself or the word "blanks", which covers runs of spaces and
    // tabs, also at the start of a line.
    std::string separator;
    bool header;
    std::string names;
    std::string kinds;
  } files[] = {
      {"comma with header", "t,a,b\n1,2,3\n2,1,4\n", ",", true, "t|a|b", "INI"},
      {"tab", "1\t5\n2\t4\n", "\t", false, "col0|col1", "IN"},
      {"semicolon with comment lines", "# made by hand\nx;y\n# more\n1;2,5\n2;3,5\n", ";", true, "x|y", "I-"},
      {"blanks without header", "  1   2.5\n 2\t3.5\n", "blanks", false, "col0|col1", "II"},
      {"quoted fields", "\"a,b\",\"c\"\n\"1\",\"2\"\n\"2\",\"1\"\n", ",", true, "a,b|c", "IN"},
      {"missing values in each spelling", "x,y\n1,\n2,NA\n3,na\n4,null\n5,-\n6,NaN\n7,7\n", ",", true, "x|y", "II"},
      {"repeated and empty header names", "a,,a, \"\" \n1,2,3,4\n", ",", true, "a|col1|col2|col3", "IIII"},
      {"open/high/low/close in mixed case", "Date,AAPL.Open,aapl.HIGH,AAPL.low,AAPL.Close\n2020-01-02,1,2,0.5,1.5\n",
       ",", true, "Date|AAPL.Open|aapl.HIGH|AAPL.low|AAPL.Close", "-IIII"},
      {"a decreasing column", "5,1\n4,2\n3,3\n", ",", false, "col0|col1", "NI"},
      {"one column only", "3\n2\n5\n", ",", false, "col0", "N"},
      {"no numbers", "a,b\nc,d\n", ",", false, "col0|col1", "--"},
      {"a header alone", "a,b\n", ",", false, "col0|col1", "--"},
      {"pipes, CR LF and a blank line", "p|q\r\n\r\n1|2\r\n", "|", true, "p|q", "II"},
      {"a stray word among ten numbers", "v\n1\n2\n3\n4\n5\n6\n7\n8\n9\nx\n", ",", true, "v", "I"},
  };
  for (const auto& file : files) {
    DataLayout layout = DetectDataLayout(file.text, true);
    EXPECT_EQ(layout.separator, file.separator) << file.name;
    EXPECT_EQ(layout.header, file.header) << file.name;
    EXPECT_EQ(Names(layout), file.names) << file.name;
    EXPECT_EQ(Kinds(layout), file.kinds) << file.name;
  }
}

// The last line of a start that is not the whole file may be cut short:
// it is not looked at.
TEST(DataDetect, AnUnfinishedLastLineIsNotLookedAt) {
  // Without the row "3,x" the second column is just 5 and 6, so it stays numeric.
  EXPECT_EQ(Kinds(DetectDataLayout("1,5\n2,6\n3,x", false)), "II");
  EXPECT_EQ(Kinds(DetectDataLayout("1,5\n2,6\n3,x", true)), "I-");
  // The 0 after 1 and 2 makes the first column fall, which shows that the last row is read for
  // every column and not just for the one with the x.
  EXPECT_EQ(Kinds(DetectDataLayout("1,5\n2,6\n0,x", true)), "N-");
}

// Takes pairs of file name and text, each text being a whole file. On failure it records the error
// and returns an empty configuration, so the caller carries on; a test that indexes into the plots
// has to check their number first.
graph::Config ConfigOf(const std::vector<std::pair<std::string, std::string>>& files) {
  std::vector<graph::DataFileLayout> layouts;
  for (const auto& [name, text] : files) layouts.push_back({name, DetectDataLayout(text, true)});
  auto config = graph::DataChartConfig(layouts);
  EXPECT_TRUE(config.has_value()) << (config ? "" : config.error().text);
  return config ? *config : graph::Config{};
}

// One line per plot: name, style, X, Y (CY MinY MaxY for candles), and
// "hidden".
std::string Plots(const graph::Config& config) {
  std::string text;
  for (const auto& plot : config.Plots) {
    text += plot.Name + " " + plot.Style + " " + plot.X + " " + plot.Y;
    // Y holds the open and CY the close, so a candle line reads open, close, low, high after X.
    if (plot.Style == "Candle") text += " " + plot.CY + " " + plot.MinY + " " + plot.MaxY;
    if (plot.Hidden) text += " hidden";
    text += "\n";
  }
  return text;
}

// Plots refer to constants by name, so a width has to be looked up here. ADD_FAILURE doesn't
// return, and the NAN after it equals nothing, so the caller's comparison fails as well.
float ConstantOf(const graph::Config& config, const std::string& name) {
  for (const auto& constant : config.ConstSources)
    if (constant.Name == name) return constant.Value;
  ADD_FAILURE() << "no constant " << name;
  return NAN;
}

// In the first row a falls from 5 to 4, while t and b both rise; t comes first and becomes X,
// leaving a and b as plots. A single rising column is still plotted against the line number, since
// as X it would leave nothing to draw.
TEST(DataChart, PlotsOfATableOfFiles) {
  const struct {
    const char* name;
    std::string text;
    std::string plots;
  } files[] = {
      {"X is the first column that never decreases", "a,t,b\n5,1,2\n4,2,3\n", "a Line t a\nb Line t b\n"},
      {"no such column: the line number", "a,b\n5,1\n4,0\n", "a Line line a\nb Line line b\n"},
      {"one column only: against the line number", "7\n8\n", "col0 Line line col0\n"},
      {"a text column is no plot", "d,v\nmon,1\ntue,2\n", "v Line line v\n"},
      {"candles, the rest hidden", "t,Px_Open,PX_high,px_low,px_CLOSE,vol\n1,1,2,0,1,5\n3,1,2,0,1,5\n",
       "Px Candle t Px_Open px_CLOSE px_low PX_high\nvol Line t vol hidden\n"},
      {"a line name \"line\" is taken", "line\n3\n1\n", "line Line line_ line\n"},
      {"a price column that never falls is no X", "Day\tOpen\tHigh\tLow\tClose\nmon\t10\t12\t9\t11\n"
       "tue\t11\t13\t10\t10.5\n", "candles Candle line Open Close Low High\n"},
      {"a date column is X", "Date\tOpen\tHigh\tLow\tClose\n2020-01-02\t10\t12\t9\t11\n"
       "2020-01-03\t11\t13\t10\t10.5\n", "candles Candle Date Open Close Low High\n"},
  };
  for (const auto& file : files) {
    graph::Config config = ConfigOf({{"f.csv", file.text}});
    EXPECT_EQ(Plots(config), file.plots) << file.name;
    EXPECT_TRUE(config.View.Fit) << file.name;
    EXPECT_TRUE(config.View.Legend) << file.name;
  }
}

// The steps of t are 2, 2 and 6: the median is 2 and the width 1.4, where the mean step of 10/3
// would give about 2.33.
TEST(DataChart, CandleWidthIsSevenTenthsOfTheMedianStep) {
  graph::Config config = ConfigOf({{"p.csv", "t,open,high,low,close\n0,1,2,0,1\n2,1,2,0,1\n4,1,2,0,1\n10,1,2,0,1\n"}});
  ASSERT_EQ(config.Plots.size(), 1u);
  EXPECT_FLOAT_EQ(ConstantOf(config, config.Plots[0].S), 0.7f * 2);
}

// Both files have columns t and v, so the series names carry the file name, without its folder, to
// stay apart. The source keeps the full path, which is needed to open the file.
TEST(DataChart, SeveralFilesNameTheirSeriesAndShareThePalette) {
  graph::Config config = ConfigOf({{"dir/a.csv", "t,v\n1,2\n"}, {"b.tsv", "t\tv\n1\t2\n"}});
  EXPECT_EQ(Plots(config), "a.csv:v Line a.csv:t a.csv:v\nb.tsv:v Line b.tsv:t b.tsv:v\n");
  ASSERT_EQ(config.CSVSources.size(), 2u);
  EXPECT_EQ(config.CSVSources[0].Filename, "dir/a.csv");
  EXPECT_EQ(config.CSVSources[1].Separator, "\t");
  EXPECT_NE(config.Plots[0].R, config.Plots[1].R);
}

// One file without numbers fails the whole configuration, even beside a good one. The line feed in
// its name comes out as a backslash and an n, keeping the message on one line.
TEST(DataChart, AFileWithoutNumbersFails) {
  auto config = graph::DataChartConfig({{"ok.csv", DetectDataLayout("1,2\n", true)},
                                        {"w\nords.csv", DetectDataLayout("a,b\nc,d\n", true)}});
  ASSERT_FALSE(config.has_value());
  EXPECT_EQ(config.error().text, "w\\nords.csv: no column of numbers in the first lines");
}

// What --print-config prints decodes to the same configuration.
TEST(ConfigJson, DecodesToTheSameConfiguration) {
  // The quotes in the name have to be escaped in the JSON. The columns make a candle plot first
  // and a hidden line for v second, which the checks on Plots[0] and Plots[1] rely on.
  graph::Config config = ConfigOf({{"a \"quoted\" name.csv", "t;open;high;low;close;v\n1;2;3;1;2;5\n2;2;3;1;2;\n"}});
  config.CSVSources[0].SkipRows = 2;
  config.CSVSources[0].RowOffset = 0.1f;
  // Printed with six fixed decimals this would become 0; the exact comparison below needs enough
  // digits to get the same float back.
  config.Plots[0].RandomizeColor = 1e-7f;
  config.View.XMin = -3;
  const std::string text = graph::ConfigJson(config);
  auto decoded = graph::DecodeConfig(text, "printed.json");
  ASSERT_TRUE(decoded.has_value()) << decoded.error().text << "\n" << text;
  // Equal texts alone don't prove that nothing was lost, as a value left out in printing would be
  // absent from both. The checks after this one therefore compare single fields with what was set.
  EXPECT_EQ(graph::ConfigJson(*decoded), text);
  EXPECT_EQ(decoded->CSVSources[0].Filename, "a \"quoted\" name.csv");
  EXPECT_EQ(decoded->CSVSources[0].Missing, config.CSVSources[0].Missing);
  EXPECT_EQ(decoded->CSVSources[0].RowOffset, 0.1f);
  EXPECT_EQ(decoded->Plots[0].RandomizeColor, 1e-7f);
  EXPECT_TRUE(decoded->Plots[1].Hidden);
  EXPECT_NE(text.find("\"Legend\": true"), std::string::npos);
}

}  // namespace
