/*
 * Runs the shared 4:2:0 row with width 8, template flag true.
 */
#include "chroma.inc"
#include "tinctor/framebuffer/PixelKernels.h"

namespace fastfb {
void InterpolateChroma420F32_FMA3(void* d, const void* s, u32 n, const SOpParameterBlock*) { Chroma420Row<true>(d, s, n, 8); }
}  // namespace fastfb
