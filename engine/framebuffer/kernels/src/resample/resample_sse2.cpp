#include "resample.inc"
#include "tinctor/framebuffer/PixelKernels.h"

namespace fastfb {
RESAMPLE_NEAREST(SSE2, true)

void ResampleLinear8Packed_SSE2(void* d, const void* s, u32 n, const SOpParameterBlock* p) {
  LinearIntRow<u8, 4, kFourBiased, 4>(d, s, n, p);
}

void ResampleLinear8Planar_SSE2(void* d, const void* s, u32 n, const SOpParameterBlock* p) {
  LinearIntRow<u8, 1, kFourBiased, 8>(d, s, n, p);
}

void ResampleLinear16Packed_SSE2(void* d, const void* s, u32 n, const SOpParameterBlock* p) {
  LinearIntRow<u16, 4, kFourBiased, 4>(d, s, n, p);
}

void ResampleLinear16Planar_SSE2(void* d, const void* s, u32 n, const SOpParameterBlock* p) {
  LinearIntRow<u16, 1, kFourBiased, 8>(d, s, n, p);
}

void ResampleLinearFloat_SSE2(void* d, const void* s, u32 n, const SOpParameterBlock* p) {
  LinearFloatRow<false, false>(d, s, n, p);
}
}  // namespace fastfb
