// The segment glyph font: masks of characters, segment order, the
// chamfered corners and the fallback for codes the table lacks.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "graph/draw/seglines.h"

namespace graph {
namespace {

struct Seg {
  float x1, y1, x2, y2;
};

// The vertex list of the given segments, z = 0.
std::vector<float> List(std::initializer_list<Seg> segs) {
  std::vector<float> out;
  for (const Seg& s : segs) out.insert(out.end(), {s.x1, s.y1, 0, s.x2, s.y2, 0});
  return out;
}

const Seg kA1F[] = {{0.25, 2, 0.5, 2}, {0, 1, 0, 1.75}, {0, 1.75, 0.25, 2}};
const Seg kCD2[] = {{1, 1, 1, 0.25}, {0.5, 0, 0.75, 0}, {0.75, 0, 1, 0.25}};

TEST(SeglinesTest, EightHasBothCornersCutAndTwelveSegmentsInOrder) {
  EXPECT_EQ(char2segs('8'), 0x03FF);
  EXPECT_EQ(char2lines('8'), List({kA1F[0], kA1F[1], kA1F[2],  // top-left corner piece
                                   {0.5, 2, 1, 2},             // A2
                                   {1, 2, 1, 1},               // B
                                   kCD2[0], kCD2[1], kCD2[2],  // bottom-right corner piece
                                   {0, 0, 0.5, 0},             // D1
                                   {0, 0, 0, 1},               // E
                                   {0, 1, 0.5, 1},             // G1
                                   {0.5, 1, 1, 1}}));          // G2
}

TEST(SeglinesTest, ZeroAndLetterOAreTheSameGlyph) {
  const std::vector<float> zero = List({kA1F[0], kA1F[1], kA1F[2], {0.5, 2, 1, 2}, {1, 2, 1, 1}, kCD2[0], kCD2[1],
                                        kCD2[2], {0, 0, 0.5, 0}, {0, 0, 0, 1}});
  EXPECT_EQ(char2lines('0'), zero);
  EXPECT_EQ(char2lines('O'), zero);
  EXPECT_EQ(char2lines('S'), char2lines('5'));
}

TEST(SeglinesTest, OneIsTheCentreVerticalAlone) {
  EXPECT_EQ(char2lines('1'), List({{0.5, 2, 0.5, 1}, {0.5, 0, 0.5, 1}}));
}

TEST(SeglinesTest, SevenHasNoRightSide) {
  EXPECT_EQ(char2lines('7'), List({{0, 2, 0.5, 2}, {0.5, 2, 1, 2}, {1, 2, 0.5, 1}, {0.5, 0, 0.5, 1}}));
}

TEST(SeglinesTest, CodesOutsideTheTableRangeAreTheMinusSign) {
  const std::vector<float> minus = List({{0, 1, 0.5, 1}, {0.5, 1, 1, 1}});
  for (int32_t code : {int32_t{'-'}, 256, 8722, -1, INT32_MIN, INT32_MAX}) {
    EXPECT_EQ(char2segs(code), 0x0300) << code;
    EXPECT_EQ(char2lines(code), minus) << code;
  }
}

TEST(SeglinesTest, CodesTheTableLacksAreTheBottomBar) {
  // D2 is emitted in the place of C, ahead of D1.
  const std::vector<float> bar = List({{0.5, 0, 1, 0}, {0, 0, 0.5, 0}});
  for (int32_t code : {int32_t{'a'}, int32_t{'z'}, int32_t{' '}, int32_t{'.'}, int32_t{'+'}, 0, 255}) {
    EXPECT_EQ(char2segs(code), 0x0030) << code;
    EXPECT_EQ(char2lines(code), bar) << code;
  }
}

TEST(SeglinesTest, CornerPiecesReplaceOnlyTheirPairs) {
  struct Case {
    uint16_t mask;
    std::vector<float> lines;
  };
  const Case cases[] = {
      {0x0000, {}},
      {0x0081, List({kA1F[0], kA1F[1], kA1F[2]})},  // A1 and F
      {0x0080, List({{0, 1, 0, 2}})},               // F alone, in the place of A1
      {0x0001, List({{0, 2, 0.5, 2}})},             // A1 alone
      {0x0028, List({kCD2[0], kCD2[1], kCD2[2]})},  // C and D2
      {0x0020, List({{0.5, 0, 1, 0}})},             // D2 alone, in the place of C
      {0x0050, List({{0, 0, 0.5, 0}, {0, 0, 0, 1}})},  // the uncut bottom-left corner
  };
  for (const Case& c : cases) EXPECT_EQ(segs2lines(c.mask), c.lines) << std::hex << c.mask;
}

TEST(SeglinesTest, FullMaskGivesEighteenSegmentsEndingWithTheDiagonals) {
  const std::vector<float> all = segs2lines(0xFFFF);
  ASSERT_EQ(all.size(), 108u);
  // H, I, J, K, L, M close the list.
  const std::vector<float> tail(all.end() - 36, all.end());
  EXPECT_EQ(tail, List({{0, 2, 0.5, 1}, {0.5, 2, 0.5, 1}, {1, 2, 0.5, 1}, {0, 0, 0.5, 1}, {0.5, 0, 0.5, 1},
                        {1, 0, 0.5, 1}}));
}

TEST(SeglinesTest, AppendKeepsWhatTheListHeld) {
  std::vector<float> out{9, 9, 9};
  AppendSegments(0x4800, out);
  EXPECT_EQ(out, (std::vector<float>{9, 9, 9, 0.5, 2, 0, 0.5, 1, 0, 0.5, 0, 0, 0.5, 1, 0}));
}

}  // namespace
}  // namespace graph
