/*
 * Generates SSSE3 doubling kernels for planar 8-bit and 16-bit rows.
 */
#include "halve.inc"
#include "tinctor/framebuffer/PixelKernels.h"

namespace fastfb {
DOUBLE_KERNEL(DoubleWidth8Planar_SSSE3, u8, 1)
DOUBLE_KERNEL(DoubleWidth16Planar_SSSE3, u16, 1)
}  // namespace fastfb
