// The processor's own conversions, compiled for F16C; call only when the
// processor has it.
#include <immintrin.h>

#include "f16c_reference.h"

namespace fastfb_test {
float F16cHalfToFloat(unsigned short h) { return _cvtsh_ss(h); }
unsigned short F16cFloatToHalf(float f) { return static_cast<unsigned short>(_cvtss_sh(f, 0)); }
bool HasF16c() { return __builtin_cpu_supports("f16c"); }
}  // namespace fastfb_test
