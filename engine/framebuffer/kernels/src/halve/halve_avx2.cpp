/*
 * Generates the AVX2 halving and doubling kernels for integer samples. For float rows the recipe
 * builder goes from its FMA or AVX tests, not AVX2.
 */
#include "halve.inc"
#include "tinctor/framebuffer/PixelKernels.h"

namespace fastfb {
HALVE_KERNEL(HalveWidth8Packed_AVX2, u8, 4)
HALVE_KERNEL(HalveWidth8Planar_AVX2, u8, 1)
HALVE_KERNEL(HalveWidth16Packed_AVX2, u16, 4)
HALVE_KERNEL(HalveWidth16Planar_AVX2, u16, 1)
DOUBLE_KERNEL(DoubleWidth8Planar_AVX2, u8, 1)
DOUBLE_KERNEL(DoubleWidth8Packed_AVX2, u8, 4)
DOUBLE_KERNEL(DoubleWidth16Planar_AVX2, u16, 1)
DOUBLE_KERNEL(DoubleWidth16Packed_AVX2, u16, 4)
}  // namespace fastfb
