/*
 * Expands matrix.inc for SSE2: planar kernels, and packed ones using kPairs02.
 */
#include "matrix.inc"
#include "tinctor/framebuffer/PixelKernels.h"

namespace fastfb {
MATRIX_PLANAR(SSE2, false)
MATRIX_PACKED(SSE2, kPairs02)
}  // namespace fastfb
