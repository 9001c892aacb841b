// How the software GL driver takes single-precision values: it draws with
// the processor's flush-to-zero and denormals-are-zero modes on, so that a
// subnormal value (below about 1.18e-38 in magnitude) read as a position,
// size or view factor counts as 0, and so does any subnormal result. The
// paths that stand in for its draw calls take values the same way. No GL.
#pragma once

#include <cmath>

namespace graph {

// While alive, this thread's float arithmetic follows the driver's rules:
// subnormal operands and results are 0. The thread's former modes come
// back when it ends. On processors without these modes it changes nothing.
class DriverFloatRules {
 public:
  DriverFloatRules();
  ~DriverFloatRules();
  DriverFloatRules(const DriverFloatRules&) = delete;
  DriverFloatRules& operator=(const DriverFloatRules&) = delete;

 private:
  unsigned saved_ = 0;
};

// value as the driver reads it: 0 when subnormal.
inline float TakenByDriver(float value) {
  return std::fpclassify(value) == FP_SUBNORMAL ? 0.0f : value;
}

}  // namespace graph
