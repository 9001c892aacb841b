// Fuzz target: the axes overlay on arbitrary floats. The line list of any
// visible range is whole segments and stays within its length guards (the x
// part below about 11000 floats, the whole list below about 21000); a label
// is whole segments of at most eight integer digits, a sign, the point and
// five fraction digits; order gives a power of ten above num for num >= 1 and at most 1 below.
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "fuzz_check.h"
#include "fuzz_input.h"
#include "graph/draw/axes.h"

namespace {

// A glyph of the segment font has at most 16 segments of six floats.
constexpr size_t kMaxLabelFloats = (8 + 1 + 5) * 16 * 6 + 6;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input input(data, size);
  graph::Axis2D range{input.Raw<float>(), input.Raw<float>(), input.Raw<float>(), input.Raw<float>()};

  std::vector<float> whole = range.Lines();
  FUZZ_CHECK(whole.size() % 6 == 0);
  FUZZ_CHECK(whole.size() <= 21000);
  // The x part's length depends on the x range alone; with a NaN y range the
  // y part is its base line.
  float nan = std::numeric_limits<float>::quiet_NaN();
  std::vector<float> xOnly = graph::Axis2D{range.minx, range.maxx, nan, nan}.Lines();
  FUZZ_CHECK(xOnly.size() % 6 == 0 && xOnly.size() >= 12);
  FUZZ_CHECK(xOnly.size() - 6 <= 11000);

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
