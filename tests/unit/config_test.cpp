// Decoding the chart configuration file into its records.
#include <gtest/gtest.h>

#include "graph/config.h"

namespace {

korvo::Result<graph::Config> Decode(std::string_view text) { return graph::DecodeConfig(text, "chart.json"); }

TEST(DecodeConfig, FillsEveryRecord) {
  auto r = Decode(R"({
    "CSVSources": [{"Filename": "d.csv", "ColumnNames": ["x", "", "y"], "RowName": "t",
                    "SkipRows": -2, "RowOffset": 0.5}],
    "ConstSources": [{"Name": "one", "Value": 1}],
    "Plots": [{"Name": "p", "Style": "Candle", "RandomizeColor": 0.25,
               "X": "t", "Y": "y", "Z": "z", "S": "s", "R": "r", "G": "g", "B": "b", "A": "a",
               "CY": "c", "MinY": "lo", "MaxY": "hi"}]})");
  ASSERT_TRUE(r.has_value()) << r.error().text;
  ASSERT_EQ(r->CSVSources.size(), 1u);
  const graph::CSVSource& csv = r->CSVSources[0];
  EXPECT_EQ(csv.Filename, "d.csv");
  EXPECT_EQ(csv.ColumnNames, (std::vector<std::string>{"x", "", "y"}));
  EXPECT_EQ(csv.RowName, "t");
  EXPECT_EQ(csv.SkipRows, -2);
  EXPECT_EQ(csv.RowOffset, 0.5f);
  ASSERT_EQ(r->ConstSources.size(), 1u);
  EXPECT_EQ(r->ConstSources[0].Name, "one");
  EXPECT_EQ(r->ConstSources[0].Value, 1.0f);
  ASSERT_EQ(r->Plots.size(), 1u);
  const graph::PlotConfig& p = r->Plots[0];
  EXPECT_EQ(p.Name, "p");
  EXPECT_EQ(p.Style, "Candle");
  EXPECT_EQ(p.RandomizeColor, 0.25f);
  std::vector<std::string> channels{p.X, p.Y, p.Z, p.S, p.R, p.G, p.B, p.A, p.CY, p.MinY, p.MaxY};
  EXPECT_EQ(channels, (std::vector<std::string>{"t", "y", "z", "s", "r", "g", "b", "a", "c", "lo", "hi"}));
}

TEST(DecodeConfig, EmptyObjectNullAndMissingKeysGiveDefaults) {
  for (const char* text : {"{}", "null", " null\n", R"({"CSVSources": null, "Plots": [{}], "ConstSources": [{"Value": null}]})"}) {
    auto r = Decode(text);
    ASSERT_TRUE(r.has_value()) << text << ": " << r.error().text;
    EXPECT_TRUE(r->CSVSources.empty()) << text;
    for (const auto& c : r->ConstSources) EXPECT_EQ(c.Value, 0.0f);
    for (const auto& p : r->Plots) {
      EXPECT_EQ(p.Style, "");
      EXPECT_EQ(p.RandomizeColor, 0.0f);
      EXPECT_EQ(p.X, "");
    }
  }
  auto csv = Decode(R"({"CSVSources": [{}]})");
  ASSERT_TRUE(csv.has_value());
  EXPECT_EQ(csv->CSVSources.at(0).SkipRows, 0);
  EXPECT_EQ(csv->CSVSources.at(0).RowOffset, 0.0f);
  EXPECT_TRUE(csv->CSVSources.at(0).ColumnNames.empty());
}

TEST(DecodeConfig, KeysIgnoreCaseAndUnknownOnesAreIgnored) {
  auto r = Decode(R"({"csvsources": [{"filename": "f.csv", "SKIPROWS": 2, "columnnames": ["a"]}],
                      "plots": [{"s": "size", "miny": "lo", "style": "candle", "Colour": "red"}],
                      "Extra": {"deep": [1, 2]}})");
  ASSERT_TRUE(r.has_value()) << r.error().text;
  EXPECT_EQ(r->CSVSources.at(0).Filename, "f.csv");
  EXPECT_EQ(r->CSVSources.at(0).SkipRows, 2);
  EXPECT_EQ(r->CSVSources.at(0).ColumnNames, std::vector<std::string>{"a"});
  EXPECT_EQ(r->Plots.at(0).S, "size");
  EXPECT_EQ(r->Plots.at(0).MinY, "lo");
  EXPECT_EQ(r->Plots.at(0).Style, "candle");  // kept as written; compared exactly later
}

// The exact key wins over another spelling even where that spelling sorts
// first ("SKIPROWS" before "SkipRows").
TEST(DecodeConfig, ExactKeyWinsOverOtherSpellings) {
  auto r = Decode(R"({"CSVSources": [{"SKIPROWS": 1, "SkipRows": 2}], "PLOTS": [{}], "Plots": [{}, {}]})");
  ASSERT_TRUE(r.has_value()) << r.error().text;
  EXPECT_EQ(r->CSVSources.at(0).SkipRows, 2);
  EXPECT_EQ(r->Plots.size(), 2u);
}

TEST(DecodeConfig, AnyViolationFailsTheWholeDecodeNamingTheFile) {
  struct Case {
    const char* text;
    const char* message;  // expected part of the error, after "chart.json: "
  } cases[] = {
      {R"({"CSVSources": [{"SkipRows": 1.5}]})", "CSVSources[0].SkipRows"},
      {R"({"CSVSources": [{"SkipRows": 1e2}]})", "CSVSources[0].SkipRows"},
      {R"({"CSVSources": [{"SkipRows": "2"}]})", "CSVSources[0].SkipRows"},
      {R"({"CSVSources": [{"SkipRows": 9223372036854775808}]})", "CSVSources[0].SkipRows"},
      {R"({"CSVSources": [{"RowOffset": 1e39}]})", "CSVSources[0].RowOffset"},
      {R"({"ConstSources": [{"Name": "c", "Value": -1e39}]})", "ConstSources[0].Value"},
      {R"({"Plots": [{}, {"RandomizeColor": 3.5e38}]})", "Plots[1].RandomizeColor"},
      {R"({"Plots": [{"X": 1}]})", "Plots[0].X"},
      {R"({"CSVSources": [{"ColumnNames": ["a", 2]}]})", "CSVSources[0].ColumnNames[1]"},
      {R"({"CSVSources": {"Filename": "a.csv"}})", "CSVSources"},
      {R"({"Plots": []} x)", "parse error"},
      {R"({"Plots": []} {})", "parse error"},
      {R"({"Plots": [})", "parse error"},
      {"[]", "document"},
      {"", "parse error"},
  };
  for (const auto& c : cases) {
    auto r = Decode(c.text);
    ASSERT_FALSE(r.has_value()) << c.text;
    EXPECT_TRUE(r.error().text.starts_with("chart.json: ")) << r.error().text;
    EXPECT_NE(r.error().text.find(c.message), std::string::npos) << c.text << " gave: " << r.error().text;
  }
}

TEST(DecodeConfig, AcceptedNumbers) {
  auto r = Decode(R"({"CSVSources": [{"SkipRows": 2, "RowOffset": -2}, {"SkipRows": -9223372036854775808,
                      "RowOffset": 3.4028234e38}], "ConstSources": [{"Value": 1e-50}]})");
  ASSERT_TRUE(r.has_value()) << r.error().text;
  EXPECT_EQ(r->CSVSources[0].SkipRows, 2);
  EXPECT_EQ(r->CSVSources[0].RowOffset, -2.0f);
  EXPECT_EQ(r->CSVSources[1].SkipRows, std::numeric_limits<int64_t>::min());
  EXPECT_EQ(r->CSVSources[1].RowOffset, std::numeric_limits<float>::max());
  EXPECT_EQ(r->ConstSources[0].Value, 0.0f);
}

}  // namespace
