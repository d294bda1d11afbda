/*
 * Generates the AVX hue kernels and the AVX YCC kernel.
 */
#include "hue.inc"
#include "tinctor/framebuffer/PixelKernels.h"

namespace fastfb {
HUE_KERNELS(AVX, 2)
YCC_KERNEL(AVX, 2)
}  // namespace fastfb
