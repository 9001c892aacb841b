// Point picking without a window: identifiers mapped back to plots, the
// nine probes around a click on a synthetic id attachment, and the change
// of visibility that isolates the picked plot.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "graph/draw/chart.h"
#include "graph/draw/pick.h"

namespace {

constexpr int64_t kStride = 4096;

// A chart of plots with the given names, identifier ranges and flags; no GL.
struct PlotRange {
  std::string name;
  uint64_t startuid;
  uint64_t numdata;
  bool hide = false;
};

graph::Chart MakeChart(const std::vector<PlotRange>& ranges) {
  graph::Chart chart;
  for (const PlotRange& range : ranges) {
    graph::Plot plot;
    plot.Name = range.name;
    plot.startuid = range.startuid;
    plot.NumData = range.numdata;
    plot.Hide = range.hide;
    chart.Plots.push_back(plot);
  }
  return chart;
}

std::vector<bool> HideFlags(const graph::Chart& chart) {
  std::vector<bool> flags;
  for (const graph::Plot& plot : chart.Plots) flags.push_back(plot.Hide);
  return flags;
}

std::string IsolatePrinting(graph::Chart& chart, uint32_t id) {
  testing::internal::CaptureStdout();
  graph::IsolatePickedPlot(chart, id);
  return testing::internal::GetCapturedStdout();
}

// An id attachment of 4096 x rows values, all 0, inside a larger buffer
// whose values around it are not 0: a probe that reads outside the list
// would find them.
class ClickTrace {
 public:
  explicit ClickTrace(int64_t rows) : buffer_(size_t((rows + 2) * kStride), 0xDEAD), rows_(rows) {
    std::fill(buffer_.begin() + kStride, buffer_.end() - kStride, 0u);
  }
  std::span<const uint32_t> trace() const { return std::span(buffer_).subspan(kStride, size_t(rows_ * kStride)); }
  void Set(int64_t column, int64_t row, uint32_t id) { buffer_[size_t(kStride + row * kStride + column)] = id; }

 private:
  std::vector<uint32_t> buffer_;
  int64_t rows_;
};

TEST(UidToPlotAndOffset, FindsTheOwningPlotAndOffset) {
  graph::Chart chart = MakeChart({{"a", 1, 10}, {"empty", 11, 0}, {"b", 11, 5}, {"c", 100, 3}});
  struct Case {
    uint64_t uid;
    int64_t plot, offset;
  };
  for (const Case& c : {Case{0, -1, -1}, Case{1, 0, 0}, Case{10, 0, 9}, Case{11, 2, 0}, Case{15, 2, 4}, Case{16, -1, -1},
                        Case{99, -1, -1}, Case{102, 3, 2}, Case{103, -1, -1}, Case{0xFFFFFFFF, -1, -1}}) {
    graph::PlotAndOffset found = chart.UidToPlotAndOffset(c.uid);
    EXPECT_EQ(found.plot, c.plot) << c.uid;
    EXPECT_EQ(found.offset, c.offset) << c.uid;
  }
}

TEST(UidToPlotAndOffset, FirstMatchWins) {
  graph::Chart chart = MakeChart({{"first", 5, 10}, {"second", 1, 20}});
  graph::PlotAndOffset found = chart.UidToPlotAndOffset(7);
  EXPECT_EQ(found.plot, 0);
  EXPECT_EQ(found.offset, 2);
  found = chart.UidToPlotAndOffset(3);
  EXPECT_EQ(found.plot, 1);
  EXPECT_EQ(found.offset, 2);
}

TEST(ProbeClickTrace, ProbesInOrderAroundTheCentreRow) {
  const int64_t h = 600, x0 = 300, y0 = 200;
  const int64_t row = h - y0;  // the centre row
  ClickTrace ids(h);
  // Nine distinct ids in probe order: centre, right, left, above, below,
  // above right, above left, below left, below right.
  const int64_t probes[9][2] = {{0, 0}, {1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {-1, 1}, {-1, -1}, {1, -1}};
  for (int k = 0; k < 9; ++k) ids.Set(x0 + probes[k][0], row + probes[k][1], uint32_t(100 + k));
  // Taking away the winner each time uncovers the next probe in order.
  for (int k = 0; k < 9; ++k) {
    EXPECT_EQ(graph::ProbeClickTrace(ids.trace(), x0, y0, h), uint32_t(100 + k)) << k;
    ids.Set(x0 + probes[k][0], row + probes[k][1], 0);
  }
  EXPECT_EQ(graph::ProbeClickTrace(ids.trace(), x0, y0, h), 0u);
}

TEST(ProbeClickTrace, CentreRowIsHeightMinusY) {
  const int64_t h = 600, x0 = 10, y0 = 100;
  ClickTrace ids(h);
  ids.Set(x0, h - 1 - y0, 7);  // the pixel under the cursor: probe "below"
  ids.Set(x0 + 1, h - y0, 8);  // probe "right", which comes first
  EXPECT_EQ(graph::ProbeClickTrace(ids.trace(), x0, y0, h), 8u);
}

TEST(ProbeClickTrace, LeftOfColumnZeroIsTheLastColumnOfTheRowBelow) {
  const int64_t h = 600, y0 = 100;
  ClickTrace ids(h);
  ids.Set(kStride - 1, h - y0 - 1, 42);
  EXPECT_EQ(graph::ProbeClickTrace(ids.trace(), 0, y0, h), 42u);
}

TEST(ProbeClickTrace, ProbesOffTheListReadZero) {
  const int64_t h = 4;
  ClickTrace ids(h);
  // Centre at column 0 of row 0: left, below and their corners fall before
  // the list. Centre at the last column of the top row: right and above fall
  // after it.
  EXPECT_EQ(graph::ProbeClickTrace(ids.trace(), 0, h, h), 0u);
  EXPECT_EQ(graph::ProbeClickTrace(ids.trace(), kStride - 1, 1, h), 0u);
  // Far outside in every direction.
  EXPECT_EQ(graph::ProbeClickTrace(ids.trace(), -20000, 2, h), 0u);
  EXPECT_EQ(graph::ProbeClickTrace(ids.trace(), 5, -100, h), 0u);
  EXPECT_EQ(graph::ProbeClickTrace(ids.trace(), 5, 100, h), 0u);
  // The list's own corners are read.
  ids.Set(0, 0, 3);
  EXPECT_EQ(graph::ProbeClickTrace(ids.trace(), 0, h, h), 3u);
  ids.Set(kStride - 1, h - 1, 9);
  EXPECT_EQ(graph::ProbeClickTrace(ids.trace(), kStride - 1, 1, h), 9u);
}

TEST(IsolatePickedPlot, PrintsAndIsolatesThenShowsTheOthersAgain) {
  graph::Chart chart = MakeChart({{"first", 1, 10}, {"second", 11, 5}, {"third", 16, 2}});
  EXPECT_EQ(IsolatePrinting(chart, 11), "second 0\n");
  EXPECT_EQ(HideFlags(chart), (std::vector<bool>{true, false, true}));
  EXPECT_EQ(IsolatePrinting(chart, 15), "second 4\n");
  EXPECT_EQ(HideFlags(chart), (std::vector<bool>{false, false, false}));
}

TEST(IsolatePickedPlot, PickingTheOnlyVisiblePlotShowsTheOthers) {
  graph::Chart chart = MakeChart({{"first", 1, 10}, {"second", 11, 5, true}, {"third", 16, 2, true}});
  EXPECT_EQ(IsolatePrinting(chart, 10), "first 9\n");
  EXPECT_EQ(HideFlags(chart), (std::vector<bool>{false, false, false}));
}

TEST(IsolatePickedPlot, UnownedIdChangesNothing) {
  graph::Chart chart = MakeChart({{"first", 1, 10, true}, {"empty", 11, 0}, {"second", 11, 5}});
  for (uint32_t id : {0u, 16u, 4000000000u}) {
    EXPECT_EQ(IsolatePrinting(chart, id), "") << id;
    EXPECT_EQ(HideFlags(chart), (std::vector<bool>{true, false, false})) << id;
  }
  // The empty plot owns nothing; its neighbour's first id is picked.
  EXPECT_EQ(IsolatePrinting(chart, 11), "second 0\n");
  EXPECT_EQ(HideFlags(chart), (std::vector<bool>{false, true, false}));
}

}  // namespace
