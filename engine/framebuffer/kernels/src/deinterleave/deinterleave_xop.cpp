/*
 * Forwards splitting and extraction to the shared permute bodies. The recipe's tables carry the
 * sample size, so the splits also serve 4-byte samples.
 */
#include <x86intrin.h>

#include "deinterleave_body.inc"
#include "tinctor/framebuffer/RecipeKernels.h"

namespace fastfb {
void Deinterleave4_XOP(void* d, const void* s, u32 n, const SOpParameterBlock* p) { DeinterleavePermuted<4>(d, s, n, p); }
void Deinterleave3_XOP(void* d, const void* s, u32 n, const SOpParameterBlock* p) { DeinterleavePermuted<3>(d, s, n, p); }
void ExtractChannel_XOP(void* d, const void* s, u32 n, const SOpParameterBlock* p) { ExtractPermuted(d, s, n, p); }
}  // namespace fastfb
