/*
 * AVX2 entry points over the shared bodies; the subtraction passes its parameter block on, while
 * the two unpackers ignore theirs.
 */
#include "unpack_body.inc"
#include "tinctor/framebuffer/RecipeKernels.h"

namespace fastfb {
void SubtractU16Saturated_AVX2(void* d, const void* s, u32 n, const SOpParameterBlock* p) { SubtractOne(d, s, n, p); }
void Unpack12Be_AVX2(void* d, const void* s, u32 n, const SOpParameterBlock*) { Unpack12<true>(d, s, n); }
void DecompandU12_AVX2(void* d, const void* s, u32 n, const SOpParameterBlock*) { Decompand256(d, s, n); }
}  // namespace fastfb
