// The values under the cursor in the real viewer, moved by real X pointer
// input and read back from the window's pixels glyph by glyph.
//
// hover.json starts with the readout on. Plot A (green) has point 1 at the
// window's centre, a smallest square over columns 398 to 401 and rows 299
// and 300; plot B (blue) has point 0 at (0.02, 0.01), columns 406 to 409
// and rows 296 and 297. With the cursor at (403, 299) both lie within 8
// pixels; A's point 0 and B's point 1 are far off.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "e2e_fixture.h"
#include "readout_readback.h"
#include "graph/draw/readout.h"
#include "graph/draw/seglines.h"
#include "status_assert.h"

namespace {

using e2e::Image;
using e2e::kStepTimeout;
using e2e::Rgb;
using namespace std::chrono_literals;

constexpr Rgb kRed{255, 0, 0};
constexpr Rgb kGreen{0, 255, 0};
constexpr Rgb kBlue{0, 0, 255};

// Text rows of the corner expected in a colour, from row `first` on.
struct Rows {
  int first;
  Rgb colour;
  std::vector<std::string> lines;
};

// One line per cell whose segments in the rows' colour are not the
// expected character's; empty when all match.
std::vector<std::string> TextMismatches(const Image& image, const std::vector<Rows>& blocks) {
  std::vector<std::string> mismatches;
  for (const Rows& block : blocks)
    for (size_t i = 0; i < block.lines.size(); ++i)
      for (int column = 0; column < graph::kReadoutColumns; ++column) {
        const std::string& line = block.lines[i];
        const char c = size_t(column) < line.size() ? line[size_t(column)] : ' ';
        const uint16_t expected = c == ' ' ? 0 : graph::char2segs(static_cast<unsigned char>(c));
        const uint16_t seen = e2e::ReadoutMaskAt(image, block.first + int(i), column, block.colour);
        if (seen != expected)
          mismatches.push_back("row " + std::to_string(block.first + int(i)) + " column " + std::to_string(column) +
                               " '" + c + "': segments " + std::to_string(seen) + ", expected " +
                               std::to_string(expected));
      }
  return mismatches;
}

// A colour anywhere in the text's corner: right of column 470, above row 240.
bool InTheCorner(const Image& image, Rgb colour) {
  for (int y = 0; y < 240; ++y)
    for (int x = 470; x < image.width; ++x)
      if (e2e::Near(image.At(x, y), colour)) return true;
  return false;
}

const std::vector<std::string> kALines = {"A 1", "X 0", "Y 0"};
const std::vector<std::string> kBLines = {"B 0", "X 0.02", "Y 0.01"};

class Hover : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Ok(run_.Start("hover.json")));
    ASSERT_TRUE(Ok(session().WaitForPixel(400, 299, [](Rgb p) { return e2e::Near(p, kGreen); }, kStepTimeout)));
    ASSERT_TRUE(Ok(session().WaitForPixel(407, 297, [](Rgb p) { return e2e::Near(p, kBlue); }, kStepTimeout)));
  }

  e2e::XSession& session() { return run_.session(); }

  // Waits for the corner to show exactly these rows (and nothing in the
  // row after the last).
  void ExpectText(const std::vector<Rows>& blocks, const std::string& what) {
    auto shown = run_.WaitForImage(
        [&](const Image& image) { return TextMismatches(image, blocks).empty(); }, what, kStepTimeout);
    ASSERT_TRUE(Ok(shown));
    const Rows& last = blocks.back();
    for (Rgb colour : {kRed, kGreen, kBlue})
      EXPECT_EQ(TextMismatches(*shown, {{last.first + int(last.lines.size()), colour, {""}}}),
                std::vector<std::string>{})
          << what;
  }

  e2e::ViewerRun run_;
};

TEST_F(Hover, ShowsBothPlotsValuesUnderTheCursorAndPrintsNothing) {
  ASSERT_TRUE(Ok(session().MovePointer(403, 299)));
  ASSERT_NO_FATAL_FAILURE(ExpectText({{0, kGreen, kALines}, {3, kBlue, kBLines}}, "both plots' values"));

  // The same points one pixel lower: nothing to draw. Resting: nothing.
  auto frames = session().CountFramesDuring(700ms, [&] { return session().MovePointer(403, 300); });
  ASSERT_TRUE(Ok(frames));
  EXPECT_EQ(*frames, 0) << "a move that shows the same values";
  // A resting cursor: no frame, and the loop waits instead of searching
  // again and again (0.1 s of processor time in 2 s, where searching or
  // drawing without end takes a whole core).
  const double before = e2e::ProcessCpuSeconds(session().viewer().pid());
  frames = session().CountFramesDuring(2s);
  const double after = e2e::ProcessCpuSeconds(session().viewer().pid());
  ASSERT_TRUE(Ok(frames));
  EXPECT_EQ(*frames, 0) << "a resting cursor";
  ASSERT_GE(before, 0);
  EXPECT_LE(after - before, 0.1) << "a resting cursor";

  // Right of B's point: B alone, from the first row, in a frame drawn for
  // the move alone.
  frames = session().CountFramesDuring(700ms, [&] { return session().MovePointer(414, 297); });
  ASSERT_TRUE(Ok(frames));
  EXPECT_GE(*frames, 1) << "a move that changes the list";
  ASSERT_NO_FATAL_FAILURE(ExpectText({{0, kBlue, kBLines}}, "B's values alone"));

  // On the background, nothing within 8 pixels: the list goes.
  ASSERT_TRUE(Ok(session().MovePointer(700, 520)));
  EXPECT_TRUE(Ok(run_.WaitForImage(
      [](const Image& i) { return !InTheCorner(i, kGreen) && !InTheCorner(i, kBlue); }, "no list", kStepTimeout)));

  auto output = run_.Quit();
  ASSERT_TRUE(Ok(output));
  EXPECT_EQ(*output, "Exit OK\n");
}

TEST_F(Hover, WithTheReadoutOffNothingIsShownAndMovingDrawsNoFrame) {
  ASSERT_TRUE(Ok(session().MovePointer(403, 299)));
  ASSERT_NO_FATAL_FAILURE(ExpectText({{0, kGreen, kALines}, {3, kBlue, kBLines}}, "both plots' values"));
  ASSERT_TRUE(Ok(session().TapKey(XK_v)));
  EXPECT_TRUE(Ok(run_.WaitForImage(
      [](const Image& i) { return !InTheCorner(i, kGreen) && !InTheCorner(i, kBlue); }, "no list", kStepTimeout)));

  for (int x : {405, 401, 403}) {
    auto frames = session().CountFramesDuring(500ms, [&] { return session().MovePointer(x, 299); });
    ASSERT_TRUE(Ok(frames));
    EXPECT_EQ(*frames, 0) << "a move to " << x;
  }
  ASSERT_TRUE(Ok(session().WaitFrames(2, kStepTimeout)));
  auto image = session().Capture();
  ASSERT_TRUE(Ok(image));
  EXPECT_FALSE(InTheCorner(*image, kGreen));
  EXPECT_FALSE(InTheCorner(*image, kBlue));

  auto output = run_.Quit();
  ASSERT_TRUE(Ok(output));
  EXPECT_EQ(*output, "Exit OK\n");
}

// A click still picks: the line is printed, B is hidden, the readout marks
// A's point, and the list below the mark has A alone.
TEST_F(Hover, AClickStillPicksAndIsolates) {
  ASSERT_TRUE(Ok(session().MovePointer(403, 299)));
  ASSERT_NO_FATAL_FAILURE(ExpectText({{0, kGreen, kALines}, {3, kBlue, kBLines}}, "both plots' values"));
  ASSERT_TRUE(Ok(session().Click(e2e::kLeftButton, 400, 300, kStepTimeout)));
  ASSERT_TRUE(Ok(session().viewer().WaitForLine("A 1", kStepTimeout)));
  EXPECT_TRUE(Ok(session().WaitForPixel(407, 297, [](Rgb p) { return e2e::Near(p, e2e::kBlack); }, kStepTimeout)));
  ASSERT_NO_FATAL_FAILURE(ExpectText({{0, kRed, kALines}, {3, kGreen, kALines}}, "the mark, then A's values"));

  auto output = run_.Quit();
  ASSERT_TRUE(Ok(output));
  EXPECT_EQ(*output, "A 1\nExit OK\n");
}

}  // namespace
