/*
 * Generates SSE4.1 doubling kernels for packed 8-bit and planar float.
 */
#include "halve.inc"
#include "tinctor/framebuffer/PixelKernels.h"

namespace fastfb {
DOUBLE_KERNEL(DoubleWidth8Packed_SSE41, u8, 4)
DOUBLE_KERNEL(DoubleWidthFloatPlanar_SSE41, float, 1)
}  // namespace fastfb
