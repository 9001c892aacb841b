// Decoding the chart configuration file into its records.
#include <gtest/gtest.h>


#include <bit>
#include <cmath>
#include <limits>

#include "graph/data/config.h"
#include "graph/data/numparse.h"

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

// Follow on a source, on the top level for all sources, or absent: only the
// sources it names (or all, from the top) are followed; other types refused.
TEST(DecodeConfig, FollowOnASourceOrOnTheTopLevel) {
  auto r = Decode(R"({"CSVSources": [{"Filename": "a.csv", "follow": true}, {"Filename": "b.csv"},
                                     {"Filename": "c.csv", "Follow": null}]})");
  ASSERT_TRUE(r.has_value()) << r.error().text;
  EXPECT_FALSE(r->Follow);
  EXPECT_TRUE(graph::Followed(*r, r->CSVSources[0]));
  EXPECT_FALSE(graph::Followed(*r, r->CSVSources[1]));
  EXPECT_FALSE(graph::Followed(*r, r->CSVSources[2]));

  auto all = Decode(R"({"Follow": true, "CSVSources": [{"Filename": "a.csv", "Follow": false}, {}]})");
  ASSERT_TRUE(all.has_value()) << all.error().text;
  for (const graph::CSVSource& source : all->CSVSources) EXPECT_TRUE(graph::Followed(*all, source));

  for (const char* text : {R"({"Follow": 1})", R"({"CSVSources": [{"Follow": "true"}]})"}) {
    auto refused = Decode(text);
    ASSERT_FALSE(refused.has_value()) << text;
    EXPECT_NE(refused.error().text.find("Follow: expected true or false"), std::string::npos) << refused.error().text;
  }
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

// Of several spellings of one key the exact one counts, else the one that
// sorts first byte by byte, else of equal keys the last; what is not chosen
// is not looked at, and what is chosen decodes afresh. The file order of
// each pair is given both ways.
TEST(DecodeConfig, ChosenKeysWhateverTheirOrderInTheFile) {
  struct Case {
    const char* text;
    const char* result;  // the plots' names and styles, or the error after "chart.json: "
  } cases[] = {
      {R"({"plots": 5, "Plots": [{"Name": "a"}]})", "a/"},
      {R"({"Plots": [{"Name": "a"}], "plots": 5})", "a/"},
      {R"({"PLOTS": [{"X": 1}], "plots": [{"Name": "b"}]})", "Plots[0].X: expected a string, got number"},
      {R"({"plots": [{"Name": "b"}], "PLOTS": [{"X": 1}]})", "Plots[0].X: expected a string, got number"},
      {R"({"Plots": [{"X": 1}], "Plots": [{"Name": "c"}]})", "c/"},
      {R"({"plots": [{"X": 1}], "plots": [{"Name": "d"}]})", "d/"},
      {R"({"plots": [{"Name": "d"}], "plots": [{"X": 1}]})", "Plots[0].X: expected a string, got number"},
      {R"({"Plots": [{"Name": "a", "Style": "Line"}], "Plots": [{"Name": "b"}, {}]})", "b/ /"},
      {R"({"Plots": [{"style": "Scatter", "Style": "Line", "STYLE": "Candle"}]})", "/Line"},
      {R"({"Plots": [{"STYLE": "Candle", "style": "Scatter"}]})", "/Candle"},
      {R"({"Plots": [{"Style": "Line", "Style": null}]})", "/"},
      // The first refusal in the order of the fields, not of the file.
      {R"({"Plots": 5, "CSVSources": 3})", "CSVSources: expected an array, got number"},
      {R"({"ConstSources": [{"Value": "x", "Name": 5}]})", "ConstSources[0].Name: expected a string, got number"},
      {R"({"Plots": [{}, {"X": 1}, {"Y": 2}]})", "Plots[1].X: expected a string, got number"},
  };
  for (const Case& c : cases) {
    auto r = Decode(c.text);
    std::string got;
    if (r) {
      for (const graph::PlotConfig& p : r->Plots) got += (got.empty() ? "" : " ") + p.Name + "/" + p.Style;
    } else {
      got = r.error().text.substr(std::string("chart.json: ").size());
    }
    EXPECT_EQ(got, c.result) << c.text;
  }
}

// A number beyond double range is refused only where it fills a field; under
// keys that name no field, or keys another spelling outranks, it loads. The
// numbers after it, in fields, still read their own text.
TEST(DecodeConfig, NumbersBeyondDoubleRangeOnlyFailInAField) {
  const std::string digits400 = "1" + std::string(400, '0');
  for (const std::string& text : {std::string(R"({"Colour": 1e400, "ConstSources": [{"Value": 0.75}]})"),
                                  std::string(R"({"Plots": [{"Extra": -1e999}], "ConstSources": [{"Value": 0.75}]})"),
                                  R"({"Extra": [)" + digits400 + R"(, -2.5E+999], "ConstSources": [{"Value": 0.75}]})",
                                  std::string(R"({"constsources": [{"Value": 1e400}], "ConstSources": [{"Value": 0.75}]})"),
                                  std::string(R"({"ConstSources": [{"Name": "a\" 1e400 \"", "value": -1e400, "Value": 0.75}]})"),
                                  // Just above and just below the largest double.
                                  std::string(R"({"Colour": [1.7976931348623159e308, -1.7976931348623157e308], "ConstSources": [{"Value": 0.75}]})"),
                                  R"({"Colour": )" + std::string("17976931348623159") + std::string(292, '0') +
                                      R"(, "ConstSources": [{"Value": 0.75}]})"}) {
    auto r = Decode(text);
    ASSERT_TRUE(r.has_value()) << text << ": " << r.error().text;
    ASSERT_EQ(r->ConstSources.size(), 1u) << text;
    EXPECT_EQ(r->ConstSources[0].Value, 0.75f) << text;
  }
  struct Refused {
    std::string text;
    std::string error;  // after "chart.json: "
  } refused[] = {
      {R"({"ConstSources": [{"Value": 1e400}]})", "ConstSources[0].Value: number out of single-precision range"},
      {R"({"Plots": [{"RandomizeColor": -)" + digits400 + "}]}",
       "Plots[0].RandomizeColor: number out of single-precision range"},
      {R"({"CSVSources": [{"SkipRows": 1e400}]})", "CSVSources[0].SkipRows: expected an integer, got number"},
      {R"({"CSVSources": [{"SkipRows": )" + digits400 + "}]}", "CSVSources[0].SkipRows: expected an integer, got number"},
      {R"({"Plots": [{"X": -1e999}]})", "Plots[0].X: expected a string, got number"},
      // Where the number is a syntax error, the message quotes it as written
      // and places the next error as in the text.
      {R"({"Extra" 1e400})",
       "parse error at line 1, column 14: syntax error while parsing object separator - unexpected number literal; "
       "expected ':'"},
      {R"({"Extra": 1e400 2})",
       "parse error at line 1, column 17: syntax error while parsing object - unexpected number literal; expected "
       "'}'"},
      {"{\"Extra\": [1e400,\n -1e400 x]}",
       "parse error at line 2, column 9: syntax error while parsing array - invalid literal; last read: '-1e400 x'; "
       "expected ']'"},
      {R"({"Extra": 1e400, "a": "1e000)" "\x01" R"("})",
       "parse error at line 1, column 29: syntax error while parsing value - invalid string: control character "
       "U+0001 (SOH) must be escaped to \\u0001; last read: '\"1e000<U+0001>'"},
      {R"([-1e400] 5)", "parse error at line 1, column 10: syntax error while parsing value - unexpected number "
                        "literal; expected end of input"},
  };
  for (const Refused& c : refused) {
    auto r = Decode(c.text);
    ASSERT_FALSE(r.has_value()) << c.text;
    EXPECT_EQ(r.error().text, "chart.json: " + c.error) << c.text;
  }
}

// Numbers go into single precision rounded once from their text, bit for
// bit as the CSV reader rounds them; rounding through a double first would
// land on the neighbouring float for these.
TEST(DecodeConfig, NumbersRoundOnceFromTheirText) {
  const float above1 = std::nextafter(1.0f, 2.0f);
  const float max = std::numeric_limits<float>::max();
  struct Case {
    const char* literal;
    float expected;
  } cases[] = {
      {"1.00000005960464477539062501", above1},  // just above halfway from 1 to the next float
      {"-1.00000005960464477539062501", -above1},
      {"1.00000005960464477539062499", 1.0f},  // just below halfway
      {"3.4028235677973366e38", max},          // just below halfway past the largest float
      {"1152921573326323713", 0x1.000002p60f},  // 2^60 + 2^36 + 1: an integer just above halfway
      {"-1152921573326323713", -0x1.000002p60f},
      {"0.1", 0.1f},
      {"1e-46", 0.0f},
  };
  for (const Case& c : cases) {
    for (const std::string& text :
         {std::string(R"({"ConstSources": [{"Value": )") + c.literal + "}]}",
          std::string(R"({"CSVSources": [{"RowOffset": )") + c.literal + "}]}",
          std::string(R"({"Plots": [{"RandomizeColor": )") + c.literal + "}]}"}) {
      auto r = Decode(text);
      ASSERT_TRUE(r.has_value()) << text << ": " << r.error().text;
      float value = !r->ConstSources.empty() ? r->ConstSources[0].Value
                    : !r->CSVSources.empty() ? r->CSVSources[0].RowOffset
                                             : r->Plots.at(0).RandomizeColor;
      EXPECT_EQ(std::bit_cast<uint32_t>(value), std::bit_cast<uint32_t>(c.expected)) << text;
      EXPECT_EQ(std::bit_cast<uint32_t>(value), std::bit_cast<uint32_t>(*graph::ParseNumber(c.literal))) << text;
    }
  }
  auto beyond = Decode(R"({"ConstSources": [{"Value": 3.4028235677973367e38}]})");
  ASSERT_FALSE(beyond.has_value());
  EXPECT_EQ(beyond.error().text, "chart.json: ConstSources[0].Value: number out of single-precision range");
}

// Long lists are made at the size a quick count of the text gives; names
// that hold commas, brackets and escaped quotes, and long arrays skipped
// under unknown keys before them, must not upset the count.
TEST(DecodeConfig, LongListsKeepEveryEntry) {
  std::string skipped = R"("Extra": [)";
  for (int k = 0; k < 100; ++k) skipped += (k ? ",[" : "[") + std::string(k % 3 ? "1,2" : "") + "]";
  skipped += "]";
  std::string names;
  for (int k = 0; k < 70; ++k) names += (k ? ",\"" : "\"") + std::to_string(k) + (k % 2 ? R"(,]\"[)" : "") + "\"";
  std::string plots;
  for (int k = 0; k < 130; ++k) plots += (k ? "," : "") + std::string(R"({"Name": "p)") + std::to_string(k) + R"(", "X": "x"})";
  auto r = Decode("{" + skipped + R"(, "CSVSources": [{"ColumnNames": [)" + names + "]}], \"Plots\": [" + plots + "]}");
  ASSERT_TRUE(r.has_value()) << r.error().text;
  const std::vector<std::string>& columns = r->CSVSources.at(0).ColumnNames;
  ASSERT_EQ(columns.size(), 70u);
  EXPECT_EQ(columns[0], "0");
  EXPECT_EQ(columns[69], "69,]\"[");
  ASSERT_EQ(r->Plots.size(), 130u);
  EXPECT_EQ(r->Plots[129].Name, "p129");
  EXPECT_EQ(r->Plots[129].X, "x");

  std::string numbers = "1";
  for (int k = 1; k < 100; ++k) numbers += ",1";
  auto refused = Decode(R"({"Plots": [{}, )" + numbers + "]}");
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().text, "chart.json: Plots[1]: expected an object, got number");
}

}  // namespace
