/*
 * AVX entry points over merge.inc: the masked row takes the parameter block, the alternating float
 * row ignores it.
 */
#include "merge.inc"
#include "tinctor/framebuffer/PixelKernels.h"

namespace fastfb {
void MergeMasked_AVX(void* d, const void* s, u32 n, const SOpParameterBlock* p) { MergeMaskedRow(d, s, n, p, 4); }
void MergeAlternateF32_AVX(void* d, const void* s, u32 n, const SOpParameterBlock*) { MergeAlternateRow<u32>(d, s, n, 8); }
}  // namespace fastfb
