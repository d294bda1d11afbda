/*
 * Instantiates the shared Bayer kernels under their AVX names.
 */
#include "bayer.inc"
#include "tinctor/framebuffer/PixelKernels.h"

namespace fastfb {
BAYER_KERNELS(AVX, 2)
}  // namespace fastfb
