#include "resample.inc"
#include "tinctor/framebuffer/PixelKernels.h"

namespace fastfb {
RESAMPLE_NEAREST(AVX, false)

void ResampleLinear8Packed_AVX(void* d, const void* s, u32 n, const SOpParameterBlock* p) {
  LinearIntRow<u8, 4, kFour, 4>(d, s, n, p);
}

void ResampleLinear8Planar_AVX(void* d, const void* s, u32 n, const SOpParameterBlock* p) {
  LinearIntRow<u8, 1, kFour, 8>(d, s, n, p);
}

void ResampleLinear16Packed_AVX(void* d, const void* s, u32 n, const SOpParameterBlock* p) {
  LinearIntRow<u16, 4, kFour, 4>(d, s, n, p);
}

void ResampleLinear16Planar_AVX(void* d, const void* s, u32 n, const SOpParameterBlock* p) {
  LinearIntRow<u16, 1, kFour, 8>(d, s, n, p);
}

void ResampleLinearFloat_AVX(void* d, const void* s, u32 n, const SOpParameterBlock* p) {
  LinearFloatRow<true, false>(d, s, n, p);
}
}  // namespace fastfb
