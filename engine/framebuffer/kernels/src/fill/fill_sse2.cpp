/*
 * SSE2 entry points for the fill, the masked set and both inversions, forwarding to the bodies of
 * fill_body.inc. Arguments pass through untouched, so the slot layout is whatever those bodies
 * read.
 */
#include "fill_body.inc"
#include "tinctor/framebuffer/RecipeKernels.h"

namespace fastfb {
void FillRow_SSE2(void* d, const void* s, u32 n, const SOpParameterBlock* p) { FillBody(d, s, n, p); }
void MaskedSetRow_SSE2(void* d, const void* s, u32 n, const SOpParameterBlock* p) { MaskedSetBody(d, s, n, p); }
void InvertIntRow_SSE2(void* d, const void* s, u32 n, const SOpParameterBlock* p) { InvertIntBody(d, s, n, p); }
void InvertFloatRow_SSE2(void* d, const void* s, u32 n, const SOpParameterBlock* p) { InvertFloatBody(d, s, n, p); }
}  // namespace fastfb
