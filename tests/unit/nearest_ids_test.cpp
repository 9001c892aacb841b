// The search for the values under the cursor without a window: the nearest
// identifier of each plot in the 17 x 17 pixels around the cursor, on
// synthetic squares of identifiers.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "graph/view/nearest_ids.h"

// Failures name the points as plot:offset.
namespace graph {
void PrintTo(const NearPoint& p, std::ostream* os) { *os << p.plot << ":" << p.offset; }
}  // namespace graph

namespace {

using graph::IdRange;
using graph::kHoverReach;
using graph::kHoverSide;
using graph::NearPoint;

// An identifier at dx pixels right of and dy pixels above the cursor.
struct Placed {
  int dx, dy;
  uint32_t id;
};

std::vector<uint32_t> Square(const std::vector<Placed>& placed) {
  std::vector<uint32_t> ids(size_t(kHoverSide) * kHoverSide, 0);
  for (const Placed& p : placed)
    ids[size_t(p.dy + kHoverReach) * kHoverSide + size_t(p.dx + kHoverReach)] = p.id;
  return ids;
}

// Plot 0 owns ids 1-10, plot 1 ids 11-15, plot 2 ids 16-115.
const std::vector<IdRange> kThreePlots = {{1, 10, true}, {11, 5, true}, {16, 100, true}};

struct Case {
  std::string what;
  std::vector<Placed> placed;
  std::vector<IdRange> plots;
  std::vector<NearPoint> expected;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.what; }

class NearestPerPlot : public testing::TestWithParam<Case> {};

TEST_P(NearestPerPlot, FindsEachShownPlotsNearestPoint) {
  const Case& c = GetParam();
  EXPECT_EQ(graph::NearestPerPlot(Square(c.placed), c.plots), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NearestPerPlot,
    testing::Values(
        Case{"nothing_near", {}, kThreePlots, {}},
        Case{"under_the_cursor", {{0, 0, 3}}, kThreePlots, {{0, 2}}},
        // Both plots listed, in plot order, whatever their places.
        Case{"two_plots", {{5, 0, 20}, {-2, -2, 11}, {0, 3, 7}}, kThreePlots, {{0, 6}, {1, 0}, {2, 4}}},
        // A nearer point wins over a lower identifier farther off.
        Case{"nearest_wins", {{4, 0, 1}, {0, -2, 9}, {7, 0, 2}}, kThreePlots, {{0, 8}}},
        // At the same distance the lower identifier wins, wherever it lies:
        // the higher one is met first scanning from the bottom row up.
        Case{"tie_lower_id", {{0, -3, 10}, {0, 3, 4}, {3, 0, 8}, {-3, 0, 6}}, kThreePlots, {{0, 3}}},
        Case{"tie_across_diagonal", {{-2, -1, 14}, {1, 2, 12}}, kThreePlots, {{1, 1}}},
        // The window's edge: 8 pixels straight off counts, the square's
        // corners and anything beyond 8 pixels do not.
        Case{"edge_right", {{8, 0, 5}}, kThreePlots, {{0, 4}}},
        Case{"edge_below", {{0, -8, 12}}, kThreePlots, {{1, 1}}},
        Case{"edge_left_above", {{-8, 0, 30}, {0, 8, 31}}, kThreePlots, {{2, 14}}},
        Case{"just_beyond_8", {{8, 1, 5}, {-1, -8, 6}, {-6, 6, 7}}, kThreePlots, {}},
        Case{"corners", {{8, 8, 1}, {-8, -8, 2}, {-8, 8, 3}, {8, -8, 4}}, kThreePlots, {}},
        // Hidden plots' identifiers are ignored; the others are still found.
        Case{"hidden_plot", {{0, 0, 2}, {6, 0, 12}}, {{1, 10, false}, {11, 5, true}}, {{1, 1}}},
        Case{"all_hidden", {{0, 0, 2}, {1, 0, 12}}, {{1, 10, false}, {11, 5, false}}, {}},
        // Identifiers that no plot owns, such as stale ones beyond the last
        // range, are ignored.
        Case{"unowned", {{0, 0, 116}, {1, 0, 4000000000u}, {2, 0, 13}}, kThreePlots, {{1, 2}}},
        // Overlapping ranges: the first plot holding the id owns it, as for
        // a pick.
        Case{"first_range_owns", {{0, 1, 5}}, {{1, 10, true}, {3, 10, true}}, {{0, 4}}},
        // A plot without points owns no identifier.
        Case{"empty_plot", {{0, 0, 1}}, {{1, 0, true}, {1, 3, true}}, {{1, 0}}},
        Case{"no_plots", {{0, 0, 1}}, {}, {}}),
    [](const testing::TestParamInfo<Case>& info) { return info.param.what; });

TEST(NearestPerPlotSize, AListOfAnotherSizeFindsNothing) {
  const std::vector<uint32_t> short_list(size_t(kHoverSide) * kHoverSide - 1, 3);
  EXPECT_TRUE(graph::NearestPerPlot(short_list, kThreePlots).empty());
  EXPECT_TRUE(graph::NearestPerPlot({}, kThreePlots).empty());
}

}  // namespace
