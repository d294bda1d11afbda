/*
 * Instantiates the shared Bayer kernels under their SSE2 names.
 */
#include "bayer.inc"
#include "tinctor/framebuffer/PixelKernels.h"

namespace fastfb {
BAYER_KERNELS(SSE2, 2)
}  // namespace fastfb
