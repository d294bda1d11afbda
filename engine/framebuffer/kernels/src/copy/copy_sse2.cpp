/*
 * Forwards aligned, unaligned and duplicating copies to shared bodies. Both unaligned forms use
 * the same one, with the parameter block passed on for the tail length.
 */
#include "copy_body.inc"
#include "tinctor/framebuffer/RecipeKernels.h"

namespace fastfb {
void CopyRow_SSE2(void* d, const void* s, u32 n, const SOpParameterBlock*) { CopyBlocks(d, s, n); }
void CopyRowUnalignedSource_SSE2(void* d, const void* s, u32 n, const SOpParameterBlock* p) { CopyUnits(d, s, n, p); }
void CopyRowUnalignedDestination_SSE2(void* d, const void* s, u32 n, const SOpParameterBlock* p) {
  CopyUnits(d, s, n, p);
}
void DuplicateRow_SSE2(void* d, const void* s, u32 n, const SOpParameterBlock*) { Duplicate(d, s, n); }
}  // namespace fastfb
