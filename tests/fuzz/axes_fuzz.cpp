// Fuzz target: the axes overlay on arbitrary floats. The line list of any
// visible range is whole segments and stays within its length guards (the x
// part below about 11000 floats, the whole list below about 21000, with
// labels counted at most at the length of their single-precision digits,
// so a list of long labels may reach further); a label is whole segments of at most
// 39 integer digits, a sign, the point and five fraction digits; order
// gives a power of ten above num for num >= 1 and at most 1 below. Log axes
// over the same range stay whole segments of bounded length.
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "fuzz_check.h"
#include "fuzz_input.h"
#include "graph/draw/axes.h"

namespace {

// A glyph of the segment font has at most 16 segments of six floats; the
// largest float has 39 integer digits.
constexpr size_t kMaxLabelFloats = (39 + 1 + 5) * 16 * 6 + 6;
// The guard counts a label as at least a point and two glyphs of two
// segments or more, and each major tick's six floats with it, so a part
// holds at most guard / kMinCountedMajor + 1 labels, each of them up to
// kMaxLabelFloats long.
constexpr size_t kMinCountedMajor = 6 + 6 + 2 * 12;
constexpr size_t LongestPart(size_t guard) { return guard + 1000 + (guard / kMinCountedMajor + 1) * kMaxLabelFloats; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input input(data, size);
  graph::Axis2D range{input.Raw<float>(), input.Raw<float>(), input.Raw<float>(), input.Raw<float>()};

  std::vector<float> whole = range.Lines();
  FUZZ_CHECK(whole.size() % 6 == 0);
  FUZZ_CHECK(whole.size() <= LongestPart(20000));
  // The x part's length depends on the x range alone; with a NaN y range the
  // y part is its base line.
  float nan = std::numeric_limits<float>::quiet_NaN();
  std::vector<float> xOnly = graph::Axis2D{range.minx, range.maxx, nan, nan}.Lines();
  FUZZ_CHECK(xOnly.size() % 6 == 0 && xOnly.size() >= 12);
  FUZZ_CHECK(xOnly.size() - 6 <= LongestPart(10000));

  // Log axes over the same range: whole segments, their ticks few enough
  // for their labels to stand apart (at most about a hundred majors with
  // ten minors each per axis, labels of at most 16 glyphs of at most 24
  // segments).
  graph::Axis2D logged = range;
  logged.logx = logged.logy = true;
  std::vector<float> logs = logged.Lines();
  FUZZ_CHECK(logs.size() % 6 == 0);
  FUZZ_CHECK(logs.size() <= 2 * (12 + 150 * (6 + 10 * 6 + 16 * 24 * 6)));

  for (float num : {range.minx, range.maxx, range.miny, range.maxy}) {
    std::vector<float> label = graph::digitstring(num);
    FUZZ_CHECK(label.size() % 6 == 0 && label.size() <= kMaxLabelFloats);
    float power = graph::order(num);
    if (std::isnan(num)) FUZZ_CHECK(std::isinf(power));
    else if (num <= 0) FUZZ_CHECK(power == 0);
    else if (num >= 1) FUZZ_CHECK(power > num || std::isinf(power));
    else FUZZ_CHECK(power >= 0 && power <= 1);  // 0 once the divisions underflow below a denormal num
  }
  return 0;
}
