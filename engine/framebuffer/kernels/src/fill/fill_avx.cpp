/*
 * AVX entry points for the masked set and the two inversions, forwarding unchanged to the row
 * bodies of fill_body.inc.
 */
#include "fill_body.inc"
#include "tinctor/framebuffer/RecipeKernels.h"

namespace fastfb {
void MaskedSetRow_AVX(void* d, const void* s, u32 n, const SOpParameterBlock* p) { MaskedSetBody(d, s, n, p); }
void InvertIntRow_AVX(void* d, const void* s, u32 n, const SOpParameterBlock* p) { InvertIntBody(d, s, n, p); }
void InvertFloatRow_AVX(void* d, const void* s, u32 n, const SOpParameterBlock* p) { InvertFloatBody(d, s, n, p); }
}  // namespace fastfb
