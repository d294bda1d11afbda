/*
 * Supplies the SSE2 versions of the unpack kernels, which the recipe builder falls back to when no
 * newer instruction set is found. Each is a thin wrapper that fixes the template arguments of a
 * body from unpack_body.inc. The subtraction alone passes its parameter block on.
 */
#include "unpack_body.inc"
#include "tinctor/framebuffer/RecipeKernels.h"

namespace fastfb {
void SubtractU16Saturated_SSE2(void* d, const void* s, u32 n, const SOpParameterBlock* p) { SubtractOne(d, s, n, p); }
// The builder uses this one on every CPU, as kind 9 has no other variant to pick.
void Unpack12In9Slots_SSE2(void* d, const void* s, u32 n, const SOpParameterBlock*) { Unpack12In9(d, s, n); }
void Unpack12Le_SSE2(void* d, const void* s, u32 n, const SOpParameterBlock*) { Unpack12<false>(d, s, n); }
void Unpack12Be_SSE2(void* d, const void* s, u32 n, const SOpParameterBlock*) { Unpack12<true>(d, s, n); }
void Unpack14Be_SSE2(void* d, const void* s, u32 n, const SOpParameterBlock*) { Unpack14Be(d, s, n); }
void Unpack10Le_SSE2(void* d, const void* s, u32 n, const SOpParameterBlock*) { Unpack10<false>(d, s, n); }
void Unpack10Be_SSE2(void* d, const void* s, u32 n, const SOpParameterBlock*) { Unpack10<true>(d, s, n); }
void UnpackTriple10Msb_SSE2(void* d, const void* s, u32 n, const SOpParameterBlock*) { UnpackTriple<22, 12, 2>(d, s, n); }
void UnpackTriple10LsbPadded_SSE2(void* d, const void* s, u32 n, const SOpParameterBlock*) {
  UnpackTriple<2, 12, 22>(d, s, n);
}
void UnpackTriple10Lsb_SSE2(void* d, const void* s, u32 n, const SOpParameterBlock*) { UnpackTriple<0, 10, 20>(d, s, n); }
void UnpackRgb10Word_SSE2(void* d, const void* s, u32 n, const SOpParameterBlock*) { UnpackRgb10(d, s, n); }
// Uses DecompandCompare where the SSSE3 and AVX kernels use DecompandLookup, so a change to the
// curve concerns both.
void DecompandU12_SSE2(void* d, const void* s, u32 n, const SOpParameterBlock*) { Decompand<DecompandCompare>(d, s, n); }
}  // namespace fastfb
