/*
 * Generates the AVX kernels that halve or double row width, for 8-bit, 16-bit and float samples.
 * The macros take the kernel name, the sample type, and 4 for packed or 1 for planar rows.
 */
#include "halve.inc"
#include "tinctor/framebuffer/PixelKernels.h"

namespace fastfb {
HALVE_KERNEL(HalveWidth8Packed_AVX, u8, 4)
HALVE_KERNEL(HalveWidth8Planar_AVX, u8, 1)
HALVE_KERNEL(HalveWidth16Packed_AVX, u16, 4)
HALVE_KERNEL(HalveWidth16Planar_AVX, u16, 1)
HALVE_KERNEL(HalveWidthFloatPacked_AVX, float, 4)
HALVE_KERNEL(HalveWidthFloatPlanar_AVX, float, 1)
DOUBLE_KERNEL(DoubleWidth8Planar_AVX, u8, 1)
DOUBLE_KERNEL(DoubleWidth8Packed_AVX, u8, 4)
DOUBLE_KERNEL(DoubleWidth16Planar_AVX, u16, 1)
DOUBLE_KERNEL(DoubleWidth16Packed_AVX, u16, 4)
DOUBLE_KERNEL(DoubleWidthFloatPlanar_AVX, float, 1)
DOUBLE_KERNEL(DoubleWidthFloatPacked_AVX, float, 4)
}  // namespace fastfb
