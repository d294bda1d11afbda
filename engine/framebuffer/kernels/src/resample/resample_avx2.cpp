#include "resample.inc"
#include "tinctor/framebuffer/PixelKernels.h"

namespace fastfb {
RESAMPLE_NEAREST(AVX2, false)

void ResampleLinear8Packed_AVX2(void* d, const void* s, u32 n, const SOpParameterBlock* p) {
  LinearIntRow<u8, 4, kEight, 8>(d, s, n, p);
}

void ResampleLinear8Planar_AVX2(void* d, const void* s, u32 n, const SOpParameterBlock* p) {
  LinearIntRow<u8, 1, kEight, 16>(d, s, n, p);
}

void ResampleLinear16Packed_AVX2(void* d, const void* s, u32 n, const SOpParameterBlock* p) {
  LinearIntRow<u16, 4, kEight, 8>(d, s, n, p);
}

void ResampleLinear16Planar_AVX2(void* d, const void* s, u32 n, const SOpParameterBlock* p) {
  LinearIntRow<u16, 1, kEight, 16>(d, s, n, p);
}

void ResampleLinearFloat_AVX2(void* d, const void* s, u32 n, const SOpParameterBlock* p) {
  LinearFloatRow<true, true>(d, s, n, p);
}
}  // namespace fastfb
