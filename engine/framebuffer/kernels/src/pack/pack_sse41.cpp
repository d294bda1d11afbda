/*
 * Forwards to the shared bodies; the shuffled form needs its four tables in slots 0-3, the float
 * form none.
 */
#include "pack_body.inc"
#include "tinctor/framebuffer/RecipeKernels.h"

namespace fastfb {
void DropFourth_SSE41(void* d, const void* s, u32 n, const SOpParameterBlock* p) { DropFourthShuffled(d, s, n, p); }
void DropFourthF32_SSE41(void* d, const void* s, u32 n, const SOpParameterBlock*) { DropFourthF32(d, s, n); }
}  // namespace fastfb
