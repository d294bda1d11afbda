/*
 * Runs the shared 4:2:0 row with width 8, template flag false.
 */
#include "chroma.inc"
#include "tinctor/framebuffer/PixelKernels.h"

namespace fastfb {
void InterpolateChroma420F32_AVX(void* d, const void* s, u32 n, const SOpParameterBlock*) { Chroma420Row<false>(d, s, n, 8); }
}  // namespace fastfb
