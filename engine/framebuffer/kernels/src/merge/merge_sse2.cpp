/*
 * Masks in the parameter block let this one kernel serve each accepted depth.
 */
#include "merge.inc"
#include "tinctor/framebuffer/PixelKernels.h"

namespace fastfb {
void MergeMasked_SSE2(void* d, const void* s, u32 n, const SOpParameterBlock* p) { MergeMaskedRow(d, s, n, p, 4); }
}  // namespace fastfb
