#include "matrix.inc"
#include "tinctor/framebuffer/PixelKernels.h"

namespace fastfb {
// Expands the planar colour-matrix kernels of matrix.inc under the FMA3 suffix.
MATRIX_PLANAR(FMA3, true)
}  // namespace fastfb
