#include "resample.inc"
#include "tinctor/framebuffer/PixelKernels.h"

namespace fastfb {
void ResampleLinearFloat_FMA4(void* d, const void* s, u32 n, const SOpParameterBlock* p) {
  LinearFloatRow<true, true>(d, s, n, p);
}
}  // namespace fastfb
