// Text in the segment font: the axes' glyphs come through unchanged, the
// lower-case letters and punctuation are glyphs of their own that no other
// character shares, and everything else reads as "?".
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "graph/draw/seglines.h"
#include "graph/draw/text_glyphs.h"

namespace graph {
namespace {

// Every code of printable ASCII, blank excepted, and the ellipsis.
std::u32string Printable() {
  std::u32string codes;
  for (char32_t c = U'!'; c <= U'~'; ++c) codes += c;
  return codes + kEllipsis;
}

std::string Show(char32_t code) {
  return code < 128 ? std::string(1, char(code)) : "U+" + std::to_string(uint32_t(code));
}

TEST(TextGlyphsTest, DigitsCapitalsAndMinusAreTheAxesGlyphsVertexForVertex) {
  std::u32string codes = U"-";
  for (char32_t c = U'0'; c <= U'9'; ++c) codes += c;
  for (char32_t c = U'A'; c <= U'Z'; ++c) codes += c;
  for (char32_t code : codes) {
    EXPECT_EQ(TextGlyphOf(code), (TextGlyph{char2segs(int32_t(code)), 0})) << Show(code);
    EXPECT_EQ(TextGlyphLines(code), char2lines(int32_t(code))) << Show(code);
  }
  // The axes' own table is as it was: lower case and punctuation there
  // are still the fallback bar.
  for (char c : {'a', 'z', '.', ':', ' '}) EXPECT_EQ(char2segs(c), kFallbackMask) << c;
}

// The printable ASCII characters the font has no glyph for.
const std::u32string kWithoutGlyph = U"$&<>@^`{|}~";

TEST(TextGlyphsTest, NoTwoCharactersShareAGlyphBeyondTheAxesOwnPairs) {
  // "O" and "0", "S" and "5" are the axes' font; "x" is drawn as "X".
  const std::u32string shared = U"O0S5xX";
  std::u32string codes;
  for (char32_t code : Printable())
    if (kWithoutGlyph.find(code) == std::u32string::npos) codes += code;
  for (size_t i = 0; i < codes.size(); ++i) {
    for (size_t j = i + 1; j < codes.size(); ++j) {
      const bool pair = shared.find(codes[i]) != std::u32string::npos && shared.find(codes[j]) != std::u32string::npos;
      if (pair) continue;
      EXPECT_NE(TextGlyphLines(codes[i]), TextGlyphLines(codes[j])) << Show(codes[i]) << " and " << Show(codes[j]);
    }
  }
}

TEST(TextGlyphsTest, EveryGlyphStaysInItsCellAndDrawsSomething) {
  for (char32_t code : Printable()) {
    const std::vector<float> lines = TextGlyphLines(code);
    ASSERT_FALSE(lines.empty()) << Show(code);
    ASSERT_EQ(lines.size() % 6, 0u) << Show(code);
    for (size_t k = 0; k < lines.size(); k += 3) {
      EXPECT_TRUE(lines[k] >= 0 && lines[k] <= 1) << Show(code) << " x " << lines[k];
      // Only the comma reaches below the baseline, a quarter of a unit.
      EXPECT_TRUE(lines[k + 1] >= -0.25f && lines[k + 1] <= 2) << Show(code) << " y " << lines[k + 1];
      EXPECT_EQ(lines[k + 2], 0) << Show(code);
    }
  }
  EXPECT_TRUE(TextGlyphLines(U' ').empty());
}

TEST(TextGlyphsTest, MarksFollowTheSegmentsInTheirOrder) {
  struct Case {
    char32_t code;
    std::vector<float> lines;
  };
  const Case cases[] = {
      {U'.', {0.375f, 0, 0, 0.625f, 0, 0}},
      {U':', {0.375f, 0, 0, 0.625f, 0, 0, 0.375f, 1, 0, 0.625f, 1, 0}},
      {U',', {0.625f, 0.25f, 0, 0.375f, -0.25f, 0}},
      {U'\'', {0.5f, 2, 0, 0.5f, 1.5f, 0}},
      // "i": the centre lower vertical (L), then its dot.
      {U'i', {0.5f, 0, 0, 0.5f, 1, 0, 0.375f, 1.5f, 0, 0.625f, 1.5f, 0}},
      // The ellipsis: the middle dot, then the two at the ends.
      {kEllipsis, {0.375f, 0, 0, 0.625f, 0, 0, 0, 0, 0, 0.25f, 0, 0, 0.75f, 0, 0, 1, 0, 0}},
      // "/": the two diagonals that meet at the centre (J, then K).
      {U'/', {1, 2, 0, 0.5f, 1, 0, 0, 0, 0, 0.5f, 1, 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(TextGlyphLines(c.code), c.lines) << Show(c.code);
}

TEST(TextGlyphsTest, CodesWithoutAGlyphDrawTheQuestionMark) {
  const std::vector<float> question = TextGlyphLines(U'?');
  ASSERT_FALSE(question.empty());
  std::u32string others = kWithoutGlyph;
  for (char32_t code : {0x0u, 0x7u, 0x7fu, 0xe9u, 0x2212u, 0x4e2du, 0xfffdu, 0x110000u, 0xffffffffu}) others += code;
  for (char32_t code : others)
    EXPECT_EQ(TextGlyphLines(code), question) << uint32_t(code);
}

TEST(TextGlyphsTest, AppendingKeepsWhatTheListHeld) {
  std::vector<float> out{9, 9, 9};
  AppendTextGlyph(U'.', out);
  EXPECT_EQ(out, (std::vector<float>{9, 9, 9, 0.375f, 0, 0, 0.625f, 0, 0}));
}

}  // namespace
}  // namespace graph
