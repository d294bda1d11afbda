/*
 * Generates the SSE3 kernel that halves planar float rows.
 */
#include "halve.inc"
#include "tinctor/framebuffer/PixelKernels.h"

namespace fastfb {
HALVE_KERNEL(HalveWidthFloatPlanar_SSE3, float, 1)
}  // namespace fastfb
