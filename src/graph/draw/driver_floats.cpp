// The driver's float rules set on the calling thread.
#include "graph/draw/driver_floats.h"

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace graph {

#if defined(__SSE__)
// Flush to zero (results) and denormals are zero (operands) in MXCSR.
constexpr unsigned kDriverModes = 0x8040;

DriverFloatRules::DriverFloatRules() : saved_(_mm_getcsr()) { _mm_setcsr(saved_ | kDriverModes); }
DriverFloatRules::~DriverFloatRules() { _mm_setcsr(saved_); }
#else
DriverFloatRules::DriverFloatRules() = default;
DriverFloatRules::~DriverFloatRules() = default;
#endif

}  // namespace graph
