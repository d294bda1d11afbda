#include "power.inc"
#include "tinctor/framebuffer/PixelKernels.h"

namespace fastfb {
void PowerF32_AVX2(void* d, const void* s, u32 n, const SOpParameterBlock* p) { PowerRow(d, s, n, p, 2); }
}  // namespace fastfb
