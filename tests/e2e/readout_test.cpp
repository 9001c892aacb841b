// The value readout of the real viewer, read back from the window's pixels
// glyph by glyph: nothing is drawn until V; after V a pick marks the point
// with a red cross and writes its values in the top right corner, while
// the printed pick line stays as it was.
//
// readout_candle.json starts fitted on far.csv's candles: x 998 to 1252
// and y 140 to 160 fill clip -0.9 to 0.9, so candle 2 (x 1125, open 149,
// close 151) stands in column 400 with its body over rows 273 to 327, and
// its open (the marked point) at row 327.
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

constexpr Rgb kRed{255, 0, 0};
constexpr Rgb kGreen{0, 255, 0};
constexpr Rgb kBlue{0, 0, 255};
constexpr Rgb kYellow{255, 255, 0};

// The expected text as masks per cell (blank cells 0), against what the
// window shows; one line per mismatching row.
std::vector<std::string> TextMismatches(const Image& image, const std::vector<std::string>& lines) {
  std::vector<std::string> mismatches;
  for (size_t row = 0; row < lines.size(); ++row) {
    for (int column = 0; column < graph::kReadoutColumns; ++column) {
      const char c = size_t(column) < lines[row].size() ? lines[row][column] : ' ';
      const uint16_t expected = c == ' ' ? 0 : graph::char2segs(static_cast<unsigned char>(c));
      const uint16_t seen = e2e::ReadoutMaskAt(image, int(row), column, kRed);
      if (seen != expected)
        mismatches.push_back("row " + std::to_string(row) + " column " + std::to_string(column) + " '" + c +
                             "': segments " + std::to_string(seen) + ", expected " + std::to_string(expected));
    }
  }
  return mismatches;
}

// Red anywhere in the text's corner: right of column 470, above row 240.
bool RedInTheCorner(const Image& image) {
  for (int y = 0; y < 240; ++y)
    for (int x = 470; x < image.width; ++x)
      if (e2e::Near(image.At(x, y), kRed)) return true;
  return false;
}

TEST(Readout, NothingUntilVThenTheCrossAndThePointsValues) {
  e2e::ViewerRun run;
  ASSERT_TRUE(Ok(run.Start("readout_candle.json")));
  e2e::XSession& session = run.session();
  ASSERT_TRUE(Ok(session.WaitForPixel(400, 300, [](Rgb p) { return e2e::Near(p, kYellow); }, kStepTimeout)));

  // Readout off: the pick prints, nothing is drawn.
  ASSERT_TRUE(Ok(session.Click(e2e::kLeftButton, 400, 300, kStepTimeout)));
  ASSERT_TRUE(Ok(session.viewer().WaitForLine("prices 2", kStepTimeout)));
  ASSERT_TRUE(Ok(session.WaitFrames(3, kStepTimeout)));
  auto off = session.Capture();
  ASSERT_TRUE(Ok(off));
  EXPECT_FALSE(RedInTheCorner(*off));
  EXPECT_TRUE(e2e::Near(off->At(404, 326), kYellow));

  // V alone draws nothing yet; the next pick marks and writes.
  ASSERT_TRUE(Ok(session.TapKey(XK_v)));
  ASSERT_TRUE(Ok(session.WaitFrames(3, kStepTimeout)));
  auto on = session.Capture();
  ASSERT_TRUE(Ok(on));
  EXPECT_FALSE(RedInTheCorner(*on));

  ASSERT_TRUE(Ok(session.Click(e2e::kLeftButton, 400, 300, kStepTimeout)));
  ASSERT_TRUE(Ok(session.viewer().WaitForLine("prices 2", kStepTimeout)));
  auto marked = run.WaitForImage(RedInTheCorner, "the readout", kStepTimeout);
  ASSERT_TRUE(Ok(marked));
  const std::vector<std::string> text = {"PRICES 2", "X 1125", "Y 149", "CY 151", "MINY 147", "MAXY 152", ""};
  EXPECT_EQ(TextMismatches(*marked, text), std::vector<std::string>{});
  // The cross on the open (1125, 149): arms 10 pixels each way from (400,
  // 327), over the yellow body (394 to 406) and beyond it; nothing red
  // past their ends.
  auto redNear = [&](int x, int y) {
    return e2e::Near(marked->At(x, y), kRed) || e2e::Near(marked->At(x, y - 1), kRed);
  };
  EXPECT_TRUE(redNear(396, 327));
  EXPECT_TRUE(redNear(404, 327));
  EXPECT_TRUE(redNear(392, 327));
  EXPECT_TRUE(redNear(408, 327));
  EXPECT_TRUE(e2e::Near(marked->At(400, 320), kRed));
  EXPECT_FALSE(redNear(414, 327));
  EXPECT_FALSE(redNear(386, 327));

  // V again: the mark goes.
  ASSERT_TRUE(Ok(session.TapKey(XK_v)));
  EXPECT_TRUE(Ok(run.WaitForImage([](const Image& i) { return !RedInTheCorner(i); }, "no readout", kStepTimeout)));

  auto output = run.Quit();
  ASSERT_TRUE(Ok(output));
  EXPECT_EQ(*output, "prices 2\nprices 2\nExit OK\n");
}

// readout_dot.json starts with the readout on. Plot "dot" is one smallest
// square, 1/256 on either side of the window's centre: columns 398 to 401
// and rows 299 and 300, the two rows the cross's horizontal arm covers, so
// the cross of its mark hides all of it. Plot B's square stands at (600,
// 450). A click at (400, 300) probes about row 299. Each of three clicks
// picks the dot: it is isolated, shown with B again, and isolated again.
TEST(Readout, TheCrossLeavesTheMarkedPointPickable) {
  e2e::ViewerRun run;
  ASSERT_TRUE(Ok(run.Start("readout_dot.json")));
  e2e::XSession& session = run.session();
  auto waitFor = [&](int x, int y, Rgb colour) {
    return session.WaitForPixel(x, y, [colour](Rgb p) { return e2e::Near(p, colour); }, kStepTimeout);
  };
  ASSERT_TRUE(Ok(waitFor(400, 299, kGreen)));
  ASSERT_TRUE(Ok(waitFor(600, 450, kBlue)));

  const Rgb bAfter[] = {e2e::kBlack, kBlue, e2e::kBlack};
  for (int click = 0; click < 3; ++click) {
    ASSERT_TRUE(Ok(session.Click(e2e::kLeftButton, 400, 300, kStepTimeout)));
    ASSERT_TRUE(Ok(session.viewer().WaitForLine("dot 0", kStepTimeout))) << "click " << click;
    EXPECT_TRUE(Ok(waitFor(600, 450, bAfter[click]))) << "click " << click;
    // The cross over the dot: its arms reach past the square's edges.
    EXPECT_TRUE(Ok(waitFor(405, 299, kRed))) << "click " << click;
    EXPECT_TRUE(Ok(waitFor(400, 294, kRed))) << "click " << click;
  }

  auto output = run.Quit();
  ASSERT_TRUE(Ok(output));
  EXPECT_EQ(*output, "dot 0\ndot 0\ndot 0\nExit OK\n");
}

}  // namespace
