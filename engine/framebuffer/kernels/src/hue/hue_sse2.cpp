/*
 * Generates the SSE2 hue and YCC kernels, the untested fallbacks.
 */
#include "hue.inc"
#include "tinctor/framebuffer/PixelKernels.h"

namespace fastfb {
HUE_KERNELS(SSE2, 1)
YCC_KERNEL(SSE2, 1)
}  // namespace fastfb
