/*
 * AVX2 entry point for the plain fill, forwarding to FillBody.
 */
#include "fill_body.inc"
#include "tinctor/framebuffer/RecipeKernels.h"

namespace fastfb {
void FillRow_AVX2(void* d, const void* s, u32 n, const SOpParameterBlock* p) { FillBody(d, s, n, p); }
}  // namespace fastfb
