/*
 * Generates the FMA4 kernel that doubles planar float rows.
 */
#include "halve.inc"
#include "tinctor/framebuffer/PixelKernels.h"

namespace fastfb {
DOUBLE_KERNEL(DoubleWidthFloatPlanar_FMA4, float, 1)
}  // namespace fastfb
