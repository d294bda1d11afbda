/*
 * Expands the packed matrix kernel of matrix.inc for SSE4.1, using kDot.
 */
#include "matrix.inc"
#include "tinctor/framebuffer/PixelKernels.h"

namespace fastfb {
MATRIX_PACKED(SSE41, kDot)
}  // namespace fastfb
