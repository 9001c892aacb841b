// Time columns in data files opened directly: the three shapes users bring
// (ISO date-times with a blank, 19-Sep-03 newest first under price
// columns, Unix seconds to the microsecond named time), numbers that are no
// times, and the configuration --print-config writes for them.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "graph/data/config_json.h"
#include "graph/data/data_chart.h"
#include "graph/data/data_detect.h"
#include "graph/data/time_detect.h"

namespace {

graph::Config ConfigOf(const std::string& name, const std::string& text) {
  auto config = graph::DataChartConfig({{name, graph::DetectDataLayout(text, true)}});
  EXPECT_TRUE(config.has_value()) << (config ? "" : config.error().text);
  return config.value_or(graph::Config{});
}

TEST(TimeDetect, TheThreeShapesReadAsTimesWithTheTimeAsX) {
  const std::string hourly = "Date,Temperature\n2010/01/01 00:00,-3.5\n2010/01/01 01:00,-3.9\n2010/01/01 02:00,NA\n";
  graph::Config temperatures = ConfigOf("temps.csv", hourly);
  ASSERT_EQ(temperatures.CSVSources.size(), 1u);
  EXPECT_EQ(temperatures.CSVSources[0].Times, (std::map<std::string, std::string>{{"Date", "auto"}}));
  ASSERT_EQ(temperatures.Plots.size(), 1u);
  EXPECT_EQ(temperatures.Plots[0].X, "Date");
  EXPECT_EQ(temperatures.Plots[0].Y, "Temperature");
  EXPECT_TRUE(temperatures.CSVSources[0].RowName.empty());

  const std::string prices =
      "Date,Open,High,Low,Close,Volume\n"
      "19-Sep-03,29.76,29.97,29.52,29.96,92433800\n"
      "18-Sep-03,28.49,29.51,28.42,29.50,67268096\n"
      "17-Sep-03,28.76,28.95,28.47,28.50,47221600\n"
      "15-Sep-03,28.37,28.61,28.33,28.36,41432300\n";
  graph::Config candles = ConfigOf("prices.csv", prices);
  EXPECT_EQ(candles.CSVSources[0].Times, (std::map<std::string, std::string>{{"Date", "auto"}}));
  ASSERT_FALSE(candles.Plots.empty());
  EXPECT_EQ(candles.Plots[0].Style, "Candle");
  EXPECT_EQ(candles.Plots[0].X, "Date");
  // Newest first: the candles are 0.7 of a day wide, not of a second.
  for (const graph::ConstSource& constant : candles.ConstSources)
    if (constant.Name == "tarnel.width") EXPECT_EQ(constant.Value, 0.7f * 86400);

  const std::string log = "time,cpu\n1800000000.000001,3\n1800000000.250000,4\n1800000001.999999,5\n";
  graph::Config system = ConfigOf("log.csv", log);
  EXPECT_EQ(system.CSVSources[0].Times, (std::map<std::string, std::string>{{"time", "s"}}));
  ASSERT_EQ(system.Plots.size(), 1u);
  EXPECT_EQ(system.Plots[0].X, "time");
  // --print-config writes what it used.
  const std::string json = graph::ConfigJson(system);
  EXPECT_NE(json.find(R"("Times": {"time": "s"})"), std::string::npos) << json;
  auto decoded = graph::DecodeConfig(json, "printed");
  ASSERT_TRUE(decoded.has_value());
  EXPECT_EQ(decoded->CSVSources[0].Times, system.CSVSources[0].Times);
}

TEST(TimeDetect, UnitsByRangeAndNamesThatCount) {
  const struct {
    const char* name;
    bool named;
    bool numeric;
    std::vector<std::string_view> fields;
    const char* format;
  } cases[] = {
      {"time", true, true, {"1273687200", "1273687260"}, "s"},
      {"Timestamp", true, true, {"1273687200123", "1273687260000"}, "ms"},
      {"EPOCH", true, true, {"1273687200123456"}, "us"},
      {"t", true, true, {"1273687200123456789"}, "ns"},
      {"datetime", true, true, {"4102444800"}, "s"},  // 2100-01-01 itself
      {"time", true, true, {"1273687200", "12"}, ""},  // one value outside every range
      {"time", true, true, {"946684799"}, ""},  // 1999-12-31 23:59:59
      {"seconds", true, true, {"1273687200"}, ""},  // not a time-like name
      {"time", false, true, {"1273687200"}, ""},  // no header: col0 is no name
      {"x", true, false, {"2010-01-01", "2010-01-02T06:00"}, "auto"},
      {"x", true, false, {"2010-01-01", "soon"}, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(graph::DetectTimeFormat(c.name, c.named, c.numeric, c.fields), c.format) << c.name << " " << c.fields[0];
  }
}

TEST(TimeDetect, FilesWithoutTimesAreReadAsBefore) {
  graph::Config plain = ConfigOf("plain.csv", "x,y\n1,2\n2,3\n3,5\n");
  EXPECT_TRUE(plain.CSVSources[0].Times.empty());
  EXPECT_EQ(plain.Plots[0].X, "x");
  EXPECT_EQ(graph::ConfigJson(plain).find("Times"), std::string::npos);
}

}  // namespace
