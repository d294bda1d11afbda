/*
 * Generates the AVX matrix kernels for planar and packed rows.
 */
#include "matrix.inc"
#include "tinctor/framebuffer/PixelKernels.h"

namespace fastfb {
MATRIX_PLANAR(AVX, true)
MATRIX_PACKED(AVX, kHaddWide)
}  // namespace fastfb
