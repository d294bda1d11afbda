/*
 * Generates the SSE2 halving and doubling kernels for 8-bit, 16-bit and float rows, packed and
 * planar. The recipe builder falls back to them without a feature test, so each row number has one
 * in both directions.
 */
#include "halve.inc"
#include "tinctor/framebuffer/PixelKernels.h"

namespace fastfb {
HALVE_KERNEL(HalveWidth8Packed_SSE2, u8, 4)
HALVE_KERNEL(HalveWidth8Planar_SSE2, u8, 1)
HALVE_KERNEL(HalveWidth16Packed_SSE2, u16, 4)
HALVE_KERNEL(HalveWidth16Planar_SSE2, u16, 1)
HALVE_KERNEL(HalveWidthFloatPacked_SSE2, float, 4)
HALVE_KERNEL(HalveWidthFloatPlanar_SSE2, float, 1)
DOUBLE_KERNEL(DoubleWidth8Planar_SSE2, u8, 1)
DOUBLE_KERNEL(DoubleWidth8Packed_SSE2, u8, 4)
DOUBLE_KERNEL(DoubleWidth16Planar_SSE2, u16, 1)
DOUBLE_KERNEL(DoubleWidth16Packed_SSE2, u16, 4)
DOUBLE_KERNEL(DoubleWidthFloatPlanar_SSE2, float, 1)
DOUBLE_KERNEL(DoubleWidthFloatPacked_SSE2, float, 4)
}  // namespace fastfb
