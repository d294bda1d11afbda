/*
 * Generates XOP kernels for integer rows, which the builder prefers to AVX2. Packed doubling there
 * starts at AVX2 instead.
 */
#include "halve.inc"
#include "tinctor/framebuffer/PixelKernels.h"

namespace fastfb {
HALVE_KERNEL(HalveWidth8Packed_XOP, u8, 4)
HALVE_KERNEL(HalveWidth8Planar_XOP, u8, 1)
HALVE_KERNEL(HalveWidth16Packed_XOP, u16, 4)
HALVE_KERNEL(HalveWidth16Planar_XOP, u16, 1)
DOUBLE_KERNEL(DoubleWidth8Planar_XOP, u8, 1)
DOUBLE_KERNEL(DoubleWidth16Planar_XOP, u16, 1)
}  // namespace fastfb
