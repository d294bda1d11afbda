#include "resample.inc"
#include "tinctor/framebuffer/PixelKernels.h"

namespace fastfb {
void ResampleLinear8Packed_SSSE3(void* d, const void* s, u32 n, const SOpParameterBlock* p) {
  LinearIntRow<u8, 4, kFourBiased, 4>(d, s, n, p);
}

void ResampleLinear16Packed_SSSE3(void* d, const void* s, u32 n, const SOpParameterBlock* p) {
  LinearIntRow<u16, 4, kFourBiased, 4>(d, s, n, p);
}
}  // namespace fastfb
