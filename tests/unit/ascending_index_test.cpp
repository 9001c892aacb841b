// The sparse index over ascending columns: which columns count as
// ascending, and that a search never leaves out a value within its bounds
// and takes at most one stride more on either side.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <span>
#include <vector>

#include "graph/data/ascending_index.h"

namespace {

using graph::AscendingIndex;
using graph::IndexSpan;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

TEST(AscendingIndexTest, FlagsFiniteAndAscendingColumns) {
  struct Case {
    const char* name;
    std::vector<float> values;
    bool finite, ascending;
  };
  const Case cases[] = {
      {"empty", {}, true, true},
      {"one value", {3}, true, true},
      {"equal neighbours", {1, 1, 2, 2, 2}, true, true},
      {"one step down", {1, 2, 1.9999999f, 3}, true, false},
      {"NaN", {1, kNaN, 3}, false, false},
      {"NaN first", {kNaN, 1}, false, false},
      {"infinity last", {1, 2, kInf}, false, false},
      {"minus infinity first", {-kInf, 1}, false, false},
      {"largest finite", {-3.4028235e38f, 3.4028235e38f}, true, true},
  };
  for (const Case& c : cases) {
    const AscendingIndex index = AscendingIndex::Of(c.values);
    EXPECT_EQ(index.finite, c.finite) << c.name;
    EXPECT_EQ(index.ascending, c.ascending) << c.name;
    EXPECT_EQ(index.count, c.values.size()) << c.name;
    EXPECT_EQ(index.samples.empty(), !c.ascending || c.values.empty()) << c.name;
  }
}

// Random ascending columns with runs of equal values, of lengths about the
// stride; random bounds, bounds on values, bounds outside the column.
TEST(AscendingIndexTest, WithinHoldsEveryValueInBoundsAndAtMostAStrideMore) {
  constexpr uint64_t kStride = AscendingIndex::kStride;
  std::mt19937 random(11);
  for (size_t length : {size_t(1), size_t(2), size_t(1023), size_t(1024), size_t(1025), size_t(5000)}) {
    std::vector<float> values(length);
    std::uniform_real_distribution<float> step(0.0f, 1.0f);
    float walk = -float(length) / 4;
    for (float& value : values) {
      if (step(random) > 0.3f) walk += step(random);  // every third value repeats
      value = walk;
    }
    const AscendingIndex index = AscendingIndex::Of(values);
    ASSERT_TRUE(index.ascending);
    std::uniform_int_distribution<size_t> pick(0, length - 1);
    for (int trial = 0; trial < 300; ++trial) {
      double low = values[pick(random)], high = values[pick(random)];
      if (trial % 3 == 1) low -= 0.5, high += 0.25;
      if (trial % 7 == 0) low = values.front() - 10, high = values.front() - 1;
      if (trial % 11 == 0) low = values.back() + 1, high = values.back() + 10;
      if (low > high) std::swap(low, high);
      const IndexSpan span = index.Within(low, high);
      SCOPED_TRACE(testing::Message() << "length " << length << " bounds " << low << ".." << high);
      ASSERT_LE(span.first, span.end);
      ASSERT_LE(span.end, length);
      uint64_t firstIn = length, lastIn = 0;
      for (uint64_t i = 0; i < length; ++i)
        if (low <= values[i] && values[i] <= high) firstIn = std::min(firstIn, i), lastIn = i;
      if (firstIn == length) continue;  // nothing within: any span will do
      EXPECT_LE(span.first, firstIn);
      EXPECT_GT(span.end, lastIn);
      EXPECT_LE(firstIn - span.first, kStride);
      EXPECT_LE(span.end - (lastIn + 1), kStride);
    }
  }
}

TEST(AscendingIndexTest, WithinIsEmptyOnlyWhenEveryValueLiesAbove) {
  std::vector<float> values(3000);
  for (size_t i = 0; i < values.size(); ++i) values[i] = float(i);
  const AscendingIndex index = AscendingIndex::Of(values);
  EXPECT_EQ(index.Within(-10, -1), (IndexSpan{0, 0}));
  // Past the last value the span keeps the last stride: a line's segment
  // from there could still be drawn into a window beyond it.
  EXPECT_EQ(index.Within(5000, 6000), (IndexSpan{2048, 3000}));
  // Between two values: the span holds both neighbours.
  const IndexSpan between = index.Within(1500.25, 1500.75);
  EXPECT_LE(between.first, 1500u);
  EXPECT_GE(between.end, 1502u);
  EXPECT_EQ(index.Within(kNaN, 1), (IndexSpan{}));
  EXPECT_EQ(AscendingIndex::Of({}).Within(-1, 1), (IndexSpan{}));
}

// A column that grows (a followed file) is indexed piece by piece: the
// index of the pieces equals the index of the whole, wherever it is split.
TEST(AscendingIndexTest, ExtendingByPiecesEqualsIndexingTheWhole) {
  std::vector<float> rising(3 * AscendingIndex::kStride + 5);
  for (size_t i = 0; i < rising.size(); ++i) rising[i] = float(i / 3);
  std::vector<float> dipping = rising;
  dipping[2 * AscendingIndex::kStride + 1] = -1;
  std::vector<float> unfinite = rising;
  unfinite[AscendingIndex::kStride] = kNaN;
  for (const std::vector<float>* column : {&rising, &dipping, &unfinite}) {
    const AscendingIndex whole = AscendingIndex::Of(*column);
    for (size_t split : {size_t(0), size_t(1), size_t(AscendingIndex::kStride), size_t(AscendingIndex::kStride + 1),
                         size_t(2 * AscendingIndex::kStride + 1), column->size()}) {
      AscendingIndex pieces = AscendingIndex::Of(std::span(*column).first(split));
      pieces.Extend(std::span(*column).subspan(split));
      EXPECT_EQ(pieces.finite, whole.finite) << split;
      EXPECT_EQ(pieces.ascending, whole.ascending) << split;
      EXPECT_EQ(pieces.count, whole.count) << split;
      EXPECT_EQ(pieces.samples, whole.samples) << split;
    }
  }
}

}  // namespace
