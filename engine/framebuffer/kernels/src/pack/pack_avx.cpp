/*
 * AVX entry points of the two 10-bit packers; they ignore the parameter block, so no slots are
 * needed.
 */
#include "pack_body.inc"
#include "tinctor/framebuffer/RecipeKernels.h"

namespace fastfb {
void PackRgb10Word_AVX(void* d, const void* s, u32 n, const SOpParameterBlock*) { PackRgb10(d, s, n); }
void PackTriple10Msb_AVX(void* d, const void* s, u32 n, const SOpParameterBlock*) { PackTriple10(d, s, n); }
}  // namespace fastfb
