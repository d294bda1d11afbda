/*
 * Expands the packed matrix kernel of matrix.inc for SSE3, using kHadd.
 */
#include "matrix.inc"
#include "tinctor/framebuffer/PixelKernels.h"

namespace fastfb {
MATRIX_PACKED(SSE3, kHadd)
}  // namespace fastfb
