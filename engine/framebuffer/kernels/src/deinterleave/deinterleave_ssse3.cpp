/*
 * Forwards splitting and extraction to the shared shuffle bodies, which get their byte table
 * through the parameter block, so one kernel serves both integer sample sizes.
 */
#include "deinterleave_body.inc"
#include "tinctor/framebuffer/RecipeKernels.h"

namespace fastfb {
void Deinterleave4_SSSE3(void* d, const void* s, u32 n, const SOpParameterBlock* p) { DeinterleaveShuffled<4>(d, s, n, p); }
void Deinterleave3_SSSE3(void* d, const void* s, u32 n, const SOpParameterBlock* p) { DeinterleaveShuffled<3>(d, s, n, p); }
void ExtractChannel_SSSE3(void* d, const void* s, u32 n, const SOpParameterBlock* p) { ExtractShuffled(d, s, n, p); }
}  // namespace fastfb
