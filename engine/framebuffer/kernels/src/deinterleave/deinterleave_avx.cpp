// Float pixels, 128 bytes a pass.
#include "deinterleave_body.inc"
#include "tinctor/framebuffer/RecipeKernels.h"

namespace fastfb {
void Deinterleave4F32_AVX(void* d, const void* s, u32 n, const SOpParameterBlock*) { DeinterleaveF32<4, 8>(d, s, n); }
void Deinterleave3F32_AVX(void* d, const void* s, u32 n, const SOpParameterBlock*) { DeinterleaveF32<3, 8>(d, s, n); }
}  // namespace fastfb
