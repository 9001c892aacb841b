// The pipeline file decoder: the built-in graph pipeline's layout, the key
// rules, and files that must be refused.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

#include "korvo/assets.h"
#include "korvo/pipeline.h"

namespace {

// Feeds JSON text to DecodePipeline and checks either the decoded stages or the text of the error.
// Each call also passes a name, which the refused cases show again at the front of the error, as
// in "pipeline bad: ". The first test takes its input from the built-in asset, so it needs that
// asset registered; the others carry their JSON inline. Every result is checked for success or
// failure before its stages or its error are read.
TEST(DecodePipeline, ReadsTheGraphPipeline) {
  // The viewer's built-in pipeline, registered before the test runs.
  auto text = korvo::LoadAsset("pipeline", "graph.json");
  ASSERT_TRUE(text.has_value());
  auto stages = korvo::DecodePipeline(*text, "graph");
  ASSERT_TRUE(stages.has_value()) << stages.error().text;
  // This has to stop the test on a mismatch, because the plain indexing of stages 0, 3 and 4 below
  // does no bounds check.
  ASSERT_EQ(stages->size(), 5u);
  const auto& first = (*stages)[0];
  EXPECT_EQ(first.Fbo, "staging");
  EXPECT_EQ(first.Shader, "graphpoints");
  EXPECT_TRUE(first.Clearfirst);
  EXPECT_FALSE(first.Cullface);
  EXPECT_EQ(first.Materials, std::vector<std::string>{"Scatter"});
  EXPECT_EQ(first.RenderType, "triangles");
  EXPECT_TRUE(first.Textures.empty());
  EXPECT_TRUE(first.FboTextures.empty());
  EXPECT_TRUE((*stages)[3].Materials.empty());

  const auto& copy = (*stages)[4];
  EXPECT_EQ(copy.Fbo, "");
  ASSERT_EQ(copy.FboTextures.size(), 2u);
  // The map key is the texture unit, while Index is a separate field of the entry. Both happen to
  // be 1 here. Using at() makes a missing unit throw instead of quietly adding an empty entry.
  const auto& id = copy.FboTextures.at(1);
  EXPECT_EQ(id.Fbo, "staging");
  EXPECT_EQ(id.Index, 1);
  EXPECT_EQ(id.Kind, "uint32");
  EXPECT_EQ(id.AbsSize, (std::vector<int32_t>{4096, 4096}));
  EXPECT_FALSE(id.LinearFilter);
  EXPECT_EQ(copy.FboTextures.at(0).Kind, "color");
}

TEST(DecodePipeline, KeysIgnoreCaseUnknownOnesAreSkippedMissingOnesStayEmpty) {
  // ScreenRelSize holds a string at stage level, which is accepted because the key is unknown
  // there; inside FboTextures the same key fills a field. The trailing {} must still yield a
  // stage, with every field at its default.
  auto stages = korvo::DecodePipeline(R"([{"fbo": "a", "SHADER": "s", "cullFace": true, "Qualmin": -2,
      "Textures": {"7": "t.png"}, "ScreenRelSize": "not a field here", "Extra": [1, 2],
      "FboTextures": {"3": {"fbo": "a", "index": -1, "kind": "depth", "absSize": [8],
                            "ScreenRelSize": [0.5, 0.25], "linearfilter": true}}}, {}])",
                                      "p");
  ASSERT_TRUE(stages.has_value()) << stages.error().text;
  ASSERT_EQ(stages->size(), 2u);
  const auto& s = (*stages)[0];
  EXPECT_EQ(s.Fbo, "a");
  EXPECT_EQ(s.Shader, "s");
  EXPECT_TRUE(s.Cullface);
  EXPECT_EQ(s.Qualmin, -2);
  EXPECT_EQ(s.Textures.at(7), "t.png");
  const auto& attach = s.FboTextures.at(3);
  EXPECT_EQ(attach.Index, -1);
  // A single element is kept as it is: the decoder neither demands a pair nor pads the list to
  // two.
  EXPECT_EQ(attach.AbsSize, std::vector<int32_t>{8});
  EXPECT_EQ(attach.ScreenRelSize, (std::vector<float>{0.5f, 0.25f}));
  EXPECT_TRUE(attach.LinearFilter);
  const auto& empty = (*stages)[1];
  EXPECT_EQ(empty.Fbo, "");
  EXPECT_EQ(empty.Shader, "");
  EXPECT_FALSE(empty.Clearfirst);
}

// Two keys naming one unit: the one that sorts last byte by byte counts
// whole, in whatever order the file gives them; no field of the other stays.
TEST(DecodePipeline, UnitNamedTwiceTakesOneEntryWhole) {
  // Both "01" and "1" name unit 1. Byte by byte '0' sorts before '1', so "1" comes last and wins,
  // and "001" loses to "1" in the same way. The second text swaps the file order, so a decoder
  // that simply kept the last entry read would fail on it.
  for (const char* text : {R"([{"FboTextures": {"01": {"Fbo": "a", "Index": 2, "LinearFilter": true}, "1": {"Kind": "uint32"}},
                                "Textures": {"1": "one.png", "001": "other.png"}}])",
                           R"([{"FboTextures": {"1": {"Kind": "uint32"}, "01": {"Fbo": "a", "Index": 2, "LinearFilter": true}},
                                "Textures": {"001": "other.png", "1": "one.png"}}])"}) {
    auto stages = korvo::DecodePipeline(text, "p");
    ASSERT_TRUE(stages.has_value()) << stages.error().text;
    const auto& stage = stages->at(0);
    ASSERT_EQ(stage.FboTextures.size(), 1u) << text;
    const korvo::FboAttach& entry = stage.FboTextures.at(1);
    EXPECT_EQ(entry.Kind, "uint32") << text;
    // These defaults prove that nothing was merged: had the losing "01" entry leaked through, Fbo
    // would be "a", Index 2 and LinearFilter true.
    EXPECT_EQ(entry.Fbo, "") << text;
    EXPECT_EQ(entry.Index, 0) << text;
    EXPECT_FALSE(entry.LinearFilter) << text;
    EXPECT_EQ(stage.Textures.at(1), "one.png") << text;
  }
}

// Numbers are read as in the configuration: rounded once from their text,
// and refused for being beyond double range only where they fill a field.
TEST(DecodePipeline, NumbersRoundOnceAndOnlyFailInAField) {
  auto stages = korvo::DecodePipeline(R"([{"Extra": 1e400, "FboTextures": {"0": {"Other": -1e999,
      "ScreenRelSize": [1.00000005960464477539062501, 3.4028235677973366e38, -1e-46]}}}])",
                                      "p");
  ASSERT_TRUE(stages.has_value()) << stages.error().text;
  const std::vector<float>& size = stages->at(0).FboTextures.at(0).ScreenRelSize;
  ASSERT_EQ(size.size(), 3u);
  // The text lies 1e-26 above 1 + 2^-24, the midpoint between 1 and the next float. Rounding to
  // double first would land on the midpoint and then tie to even, giving 1; rounding once gives
  // the next float.
  EXPECT_EQ(std::bit_cast<uint32_t>(size[0]), std::bit_cast<uint32_t>(std::nextafter(1.0f, 2.0f)));
  // This value is just under the midpoint between the largest float and 2^128. Through double it
  // would become the midpoint itself and round to infinity.
  EXPECT_EQ(size[1], std::numeric_limits<float>::max());
  // Compared by bits because -0.0f == 0.0f; the underflowing number has to keep its sign.
  EXPECT_EQ(std::bit_cast<uint32_t>(size[2]), std::bit_cast<uint32_t>(-0.0f));

  // Whole messages are compared, so their wording and path format are fixed: array positions in
  // brackets, object keys after dots. The same oversized number gives a range error in a float
  // list but a type error in an integer field.
  const struct {
    const char* text;
    const char* error;
  } refused[] = {
      {R"([{"FboTextures": {"0": {"ScreenRelSize": [0.5, 1e400]}}}])",
       "pipeline p: [0].FboTextures.0.ScreenRelSize[1]: number out of single-precision range"},
      {R"([{"FboTextures": {"0": {"Index": -1e400}}}])", "pipeline p: [0].FboTextures.0.Index: expected an integer, got number"},
  };
  for (const auto& c : refused) {
    auto r = korvo::DecodePipeline(c.text, "p");
    ASSERT_FALSE(r.has_value()) << c.text;
    EXPECT_EQ(r.error().text, c.error) << c.text;
  }
}

TEST(DecodePipeline, RefusesFilesThatAreNotAStageArray) {
  // Values are not converted: the string "true" is no boolean, 1.5 no integer and a bare string no
  // list. A unit key must be a number, and a second array after a complete one is refused too.
  const char* cases[] = {
      "",
      "[{",
      R"({"Fbo": "a"})",
      R"([{"Fbo": 3}])",
      R"([{"Clearfirst": "true"}])",
      R"([{"FboTextures": {"0": {"Index": 1.5}}}])",
      R"([{"FboTextures": {"unit": {"Index": 1}}}])",
      R"([{"Textures": {"0": 5}}])",
      R"([{"Materials": "Scatter"}])",
      R"([{"FboTextures": {"0": {"AbsSize": [64, "64"]}}}])",
      R"([] [])",
  };
  for (const char* text : cases) {
    auto stages = korvo::DecodePipeline(text, "bad");
    ASSERT_FALSE(stages.has_value()) << text;
    EXPECT_TRUE(stages.error().text.starts_with("pipeline bad: ")) << stages.error().text;
  }
}

}  // namespace
