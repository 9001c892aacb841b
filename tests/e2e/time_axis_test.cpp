// A time axis and the readout's dates in the real viewer, from a file as
// it is: time_hourly.csv holds hourly stamps written "2010/01/01 06:00",
// read through one Times entry of time_hourly.json, whose view shows the
// first day from half an hour before it (-1800 to 86400 s from the chart's
// origin, 2010-01-01 00:00 UTC) across the window: 3-hour majors, the
// plot's green squares on row 300 (temp 10 of 0 .. 20), the 06:00 one in
// column 212.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "axis_label_readback.h"
#include "e2e_fixture.h"
#include "graph/draw/readout.h"
#include "graph/draw/text_glyphs.h"
#include "readout_readback.h"
#include "status_assert.h"

namespace {

using e2e::Image;
using e2e::kStepTimeout;
using e2e::Rgb;

constexpr Rgb kRed{255, 0, 0};
constexpr Rgb kGreen{0, 255, 0};

// The column of hour h of 2010-01-01.
double Column(int h) { return (h * 3600.0 + 1800) / 88200 * 800; }

// The x label at the major tick in column x: its first line on the
// baseline 0.024 of the height above the bottom, or the line above it.
std::string XLabel(const Image& image, double x, bool context, int cells) {
  const double baseline = 600 * (1 - 0.024) - (context ? 2.2 * 6 : 0);
  auto lit = [&](double px, double py) {
    const int column = int(px), row = int(py);
    return column >= 0 && column < image.width && row >= 0 && row < image.height &&
           e2e::Near(image.At(column, row), kRed, 60);
  };
  return e2e::ReadAxisLabel(lit, x - 8.8, baseline, 8, 6, cells);
}

// The readout's rows that differ from lines, read as the segments of the
// text font (a colon lights none of the sixteen).
std::vector<std::string> ReadoutMismatches(const Image& image, const std::vector<std::string>& lines) {
  std::vector<std::string> mismatches;
  for (size_t row = 0; row < lines.size(); ++row)
    for (int column = 0; column < graph::kReadoutColumns; ++column) {
      const char c = size_t(column) < lines[row].size() ? lines[row][column] : ' ';
      const uint16_t expected = graph::TextGlyphOf(char32_t(c)).mask;
      const uint16_t seen = e2e::ReadoutMaskAt(image, int(row), column, kRed);
      if (seen != expected)
        mismatches.push_back("row " + std::to_string(row) + " column " + std::to_string(column) + " '" + c + "'");
    }
  return mismatches;
}

bool RedInTheCorner(const Image& image) {
  for (int y = 0; y < 240; ++y)
    for (int x = 470; x < image.width; ++x)
      if (e2e::Near(image.At(x, y), kRed)) return true;
  return false;
}

TEST(TimeAxis, AFilesStampsLabelTheAxisAndAPickShowsTheStamp) {
  e2e::ViewerRun run;
  ASSERT_TRUE(Ok(run.Start("time_hourly.json")));
  e2e::XSession& session = run.session();
  ASSERT_TRUE(Ok(session.WaitForPixel(212, 300, [](Rgb p) { return e2e::Near(p, kGreen); }, kStepTimeout)));
  auto labelled = run.WaitForImage(
      [](const Image& i) { return XLabel(i, Column(9), false, 6) == "09:00 "; }, "the time labels", kStepTimeout);
  ASSERT_TRUE(Ok(labelled)) << XLabel(*session.Capture(), Column(9), false, 6);
  // Every 3 hours a label; the first carries the date above it.
  EXPECT_EQ(XLabel(*labelled, Column(0), false, 6), "00:00 ");
  EXPECT_EQ(XLabel(*labelled, Column(0), true, 11), "2010-01-01 ");
  EXPECT_EQ(XLabel(*labelled, Column(3), false, 6), "03:00 ");
  EXPECT_EQ(XLabel(*labelled, Column(6), false, 6), "06:00 ");
  EXPECT_EQ(XLabel(*labelled, Column(21), false, 6), "21:00 ");
  EXPECT_EQ(XLabel(*labelled, Column(6), true, 6), "      ");

  // A pick on the 06:00 point prints its line as ever; the readout shows
  // the stamp the file holds.
  ASSERT_TRUE(Ok(session.Click(e2e::kLeftButton, 212, 300, kStepTimeout)));
  ASSERT_TRUE(Ok(session.viewer().WaitForLine("temps 6", kStepTimeout)));
  auto marked = run.WaitForImage(RedInTheCorner, "the readout", kStepTimeout);
  ASSERT_TRUE(Ok(marked));
  EXPECT_EQ(ReadoutMismatches(*marked, {"TEMPS 6", "X 2010-01-01", "  06:00:00", "Y 10", ""}),
            std::vector<std::string>{});

  auto output = run.Quit();
  ASSERT_TRUE(Ok(output));
  EXPECT_EQ(*output, "temps 6\nExit OK\n");
}

}  // namespace
