/*
 * Types the untyped pointers for MinMaxPixels; d is the statistics block, not a row.
 */
#include "minmax.inc"
#include "tinctor/framebuffer/PixelKernels.h"

namespace fastfb {
void MinMaxF32_AVX(void* d, const void* s, u32 n, const SOpParameterBlock*) {
  MinMaxPixels(static_cast<float*>(d), static_cast<const float*>(s), n);
}
}  // namespace fastfb
