/*
 * Generates the FMA4 hue kernels, preferred over FMA3 and AVX.
 */
#include "hue.inc"
#include "tinctor/framebuffer/PixelKernels.h"

namespace fastfb {
HUE_KERNELS(FMA4, 2)
}  // namespace fastfb
