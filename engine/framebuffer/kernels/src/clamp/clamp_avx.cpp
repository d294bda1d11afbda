/*
 * Clamps float rows through the shared body, template flag true.
 */
#include "clamp.inc"
#include "tinctor/framebuffer/PixelKernels.h"

namespace fastfb {
void ClampF32_AVX(void* d, const void* s, u32 n, const SOpParameterBlock* p) { ClampFloatRow<true>(d, s, n, p); }
}  // namespace fastfb
