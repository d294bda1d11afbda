/*
 * Gives the shared bodies of unpack_body.inc their AVX names and the common kernel signature, for
 * BuildImportUnpackRecipe to choose from. The parameter block is ignored throughout, so a recipe
 * needs no slots filled for these kernels.
 */
#include "unpack_body.inc"
#include "tinctor/framebuffer/RecipeKernels.h"

namespace fastfb {
void Unpack12Be_AVX(void* d, const void* s, u32 n, const SOpParameterBlock*) { Unpack12<true>(d, s, n); }
void Unpack14Be_AVX(void* d, const void* s, u32 n, const SOpParameterBlock*) { Unpack14Be(d, s, n); }
void Unpack10Le_AVX(void* d, const void* s, u32 n, const SOpParameterBlock*) { Unpack10<false>(d, s, n); }
void Unpack10Be_AVX(void* d, const void* s, u32 n, const SOpParameterBlock*) { Unpack10<true>(d, s, n); }
// The three UnpackTriple kernels share one body and differ only in these template arguments, which
// must match those of their SSE2 counterparts.
void UnpackTriple10Msb_AVX(void* d, const void* s, u32 n, const SOpParameterBlock*) { UnpackTriple<22, 12, 2>(d, s, n); }
void UnpackTriple10LsbPadded_AVX(void* d, const void* s, u32 n, const SOpParameterBlock*) {
  UnpackTriple<2, 12, 22>(d, s, n);
}
void UnpackTriple10Lsb_AVX(void* d, const void* s, u32 n, const SOpParameterBlock*) { UnpackTriple<0, 10, 20>(d, s, n); }
void UnpackRgb10Word_AVX(void* d, const void* s, u32 n, const SOpParameterBlock*) { UnpackRgb10(d, s, n); }
void DecompandU12_AVX(void* d, const void* s, u32 n, const SOpParameterBlock*) { Decompand<DecompandLookup>(d, s, n); }
}  // namespace fastfb
