// The View record of the chart configuration: its fields with the file's
// key rules and strict types, the refusal of empty ranges, and the view a
// range gives.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "graph/data/config.h"
#include "graph/view/fit.h"

namespace {

// Checks the path from the JSON text of a chart's View record to the view drawn from it. The
// ViewConfig tests decode short texts through this helper, whose fixed name chart.json is the
// prefix of the expected error messages. The RangeView tests skip the decoding: they fill a
// ViewConfig directly and compare the scale and translation RangeView computes.
korvo::Result<graph::Config> Decode(const std::string& text) { return graph::DecodeConfig(text, "chart.json"); }

TEST(ViewConfig, AbsentLeavesTheDefaults) {
  auto config = Decode("{}");
  ASSERT_TRUE(config) << config.error().text;
  EXPECT_FALSE(config->View.Fit);
  EXPECT_FALSE(config->View.Readout);
  EXPECT_FALSE(config->View.LogX);
  EXPECT_FALSE(config->View.LogY);
  // The refusal cases build on these defaults: a text that sets only one bound is checked against
  // the default of the other.
  EXPECT_EQ(config->View.XMin, -1.0f);
  EXPECT_EQ(config->View.YMax, 1.0f);
}

TEST(ViewConfig, FillsEveryFieldWithTheFilesKeyRules) {
  // Different numbers for every bound, keys in other letter cases, and the
  // exact key given after a case-insensitive one.
  auto config = Decode(R"({"view": {"FIT": true, "xmin": 1000, "XMax": 1250.5, "yMin": -140, "YMAX": 160,
                                    "readout": true, "Readout": false, "Colour": "red", "logx": true,
                                    "LogY": true}})");
  // Decoding must succeed although Colour is no known field: unknown keys do not fail the file.
  ASSERT_TRUE(config) << config.error().text;
  EXPECT_TRUE(config->View.Fit);
  EXPECT_EQ(config->View.XMin, 1000.0f);
  EXPECT_EQ(config->View.XMax, 1250.5f);
  EXPECT_EQ(config->View.YMin, -140.0f);
  EXPECT_EQ(config->View.YMax, 160.0f);
  EXPECT_FALSE(config->View.Readout);
  EXPECT_TRUE(config->View.LogX);
  EXPECT_TRUE(config->View.LogY);
}

struct RefusedCase {
  const char* text;
  const char* error;
};

// The range check is strict, so equal bounds are refused like reversed ones. It runs on the
// completed record: XMin 2 alone fails against the default XMax. 1e39 is refused because single
// precision ends near 3.4e38.
TEST(ViewConfig, RefusesWrongTypesAndEmptyRangesNamingThePlace) {
  const std::vector<RefusedCase> cases = {
      {R"({"View": true})", "chart.json: View: expected an object, got boolean"},
      {R"({"View": {"Fit": 1}})", "chart.json: View.Fit: expected true or false, got number"},
      {R"({"View": {"XMin": "0"}})", "chart.json: View.XMin: expected a number, got string"},
      {R"({"View": {"Readout": "yes"}})", "chart.json: View.Readout: expected true or false, got string"},
      {R"({"View": {"YMax": 1e39}})", "chart.json: View.YMax: number out of single-precision range"},
      {R"({"View": {"XMin": 5, "XMax": 5}})", "chart.json: View: empty x range, XMin must be less than XMax"},
      {R"({"View": {"XMin": 6, "XMax": 5}})", "chart.json: View: empty x range, XMin must be less than XMax"},
      {R"({"View": {"XMin": 2}})", "chart.json: View: empty x range, XMin must be less than XMax"},
      {R"({"View": {"YMin": 3, "YMax": 3}})", "chart.json: View: empty y range, YMin must be less than YMax"},
      {R"({"View": {"YMax": -1}})", "chart.json: View: empty y range, YMin must be less than YMax"},
  };
  for (const RefusedCase& c : cases) {
    SCOPED_TRACE(c.text);
    auto config = Decode(c.text);
    ASSERT_FALSE(config);
    EXPECT_EQ(config.error().text, c.error);
  }
  // The smallest range above empty passes, on both axes.
  EXPECT_TRUE(Decode(R"({"View": {"XMin": 5, "XMax": 5.0000005, "YMin": -1.0000001, "YMax": -1}})"));
}

TEST(RangeView, TheDefaultRangeIsTheFreshViewBitForBit) {
  const graph::ChartView view = graph::RangeView(graph::ViewConfig{});
  const graph::ChartView fresh = graph::NewChartView();
  // Negating the centre of -1..1 can give -0.0, which compares equal to 0.0, so the sign bit needs
  // a check of its own.
  EXPECT_EQ(std::signbit(view.translatex), false);
  EXPECT_EQ(std::signbit(view.translatey), false);
  EXPECT_EQ(view.translatex, fresh.translatex);
  EXPECT_EQ(view.scalex, fresh.scalex);
  EXPECT_EQ(view.scaley, fresh.scaley);
  EXPECT_EQ(view.GraphXfrm(), fresh.GraphXfrm());
}

TEST(RangeView, PutsTheBoundsOnTheWindowEdges) {
  graph::ViewConfig config;
  config.XMin = 1000;
  config.XMax = 1250;
  config.YMin = 140;
  config.YMax = 160;
  const graph::ChartView view = graph::RangeView(config);
  // The scale is 2 / (max - min), as the window spans -1 to 1: 2 / 250 = 0.008 here and 2 / 20 =
  // 0.1 for y. The translation is the negated centre, -(1000 + 1250) / 2 = -1125.
  EXPECT_EQ(view.scalex, 0.008f);
  EXPECT_EQ(view.translatex, -1125.0f);
  EXPECT_EQ(view.scaley, 0.1f);
  EXPECT_EQ(view.translatey, -150.0f);
  // The way back from the window's corner: 1 / 0.008 + 1125 = 1250. The tolerances allow a few
  // float steps, which are about 1.2e-4 near 1250.
  const graph::Vec3 topright = view.Screen2Chart(1, 1, 0);
  EXPECT_NEAR(topright.x, 1250, 1e-3);
  EXPECT_NEAR(topright.y, 160, 1e-4);
  const graph::Vec3 bottomleft = view.Screen2Chart(-1, -1, 0);
  EXPECT_NEAR(bottomleft.x, 1000, 1e-3);
  EXPECT_NEAR(bottomleft.y, 140, 1e-4);
}

// The nearest view single precision holds: the largest finite scale about
// the range's centre, so that the window shows about 6e-39 around it.
TEST(RangeView, ARangeTooSmallForSinglePrecisionGivesTheLargestScale) {
  graph::ViewConfig config;
  config.XMin = 0;
  config.XMax = 1e-39f;
  const graph::ChartView view = graph::RangeView(config);
  // 2 / 1e-39 would be 2e39, beyond the float range, so the scale stops at the largest finite
  // value and does not become infinite.
  EXPECT_EQ(view.scalex, std::numeric_limits<float>::max());
  EXPECT_EQ(view.translatex, -0.5e-39f);
  // The y bounds keep their defaults, so the limit on x must leave this scale at 2 / 2 = 1.
  EXPECT_EQ(view.scaley, 1.0f);
}

}  // namespace
