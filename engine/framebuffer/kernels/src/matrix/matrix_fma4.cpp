#include "matrix.inc"
#include "tinctor/framebuffer/PixelKernels.h"

namespace fastfb {
// Expands the planar colour-matrix kernels of matrix.inc under the FMA4 suffix.
MATRIX_PLANAR(FMA4, true)
}  // namespace fastfb
