/*
 * Instantiates the shared Bayer kernels under their AVX2 names.
 */
#include "bayer.inc"
#include "tinctor/framebuffer/PixelKernels.h"

namespace fastfb {
BAYER_KERNELS(AVX2, 4)
}  // namespace fastfb
