/*
 * Generates the SSE4.1 hue and YCC kernels, used without AVX.
 */
#include "hue.inc"
#include "tinctor/framebuffer/PixelKernels.h"

namespace fastfb {
HUE_KERNELS(SSE41, 1)
YCC_KERNEL(SSE41, 1)
}  // namespace fastfb
