#include "resample.inc"
#include "tinctor/framebuffer/PixelKernels.h"

namespace fastfb {
RESAMPLE_NEAREST(SSE41, false)

void ResampleLinear8Packed_SSE41(void* d, const void* s, u32 n, const SOpParameterBlock* p) {
  LinearIntRow<u8, 4, kFour, 4>(d, s, n, p);
}

void ResampleLinear8Planar_SSE41(void* d, const void* s, u32 n, const SOpParameterBlock* p) {
  LinearIntRow<u8, 1, kFour, 8>(d, s, n, p);
}

void ResampleLinear16Packed_SSE41(void* d, const void* s, u32 n, const SOpParameterBlock* p) {
  LinearIntRow<u16, 4, kFour, 4>(d, s, n, p);
}

void ResampleLinear16Planar_SSE41(void* d, const void* s, u32 n, const SOpParameterBlock* p) {
  LinearIntRow<u16, 1, kFour, 8>(d, s, n, p);
}

void ResampleLinearFloat_SSE41(void* d, const void* s, u32 n, const SOpParameterBlock* p) {
  LinearFloatRow<false, false>(d, s, n, p);
}
}  // namespace fastfb
