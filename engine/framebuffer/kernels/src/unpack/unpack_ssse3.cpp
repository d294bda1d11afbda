/*
 * SSSE3 entry points over the shared unpack bodies, chosen when the CPU lacks the newer sets the
 * builder tests first. Decompanding uses the lookup variant here, and the parameter blocks are
 * ignored.
 */
#include "unpack_body.inc"
#include "tinctor/framebuffer/RecipeKernels.h"

namespace fastfb {
void Unpack12Le_SSSE3(void* d, const void* s, u32 n, const SOpParameterBlock*) { Unpack12<false>(d, s, n); }
void Unpack12Be_SSSE3(void* d, const void* s, u32 n, const SOpParameterBlock*) { Unpack12<true>(d, s, n); }
void Unpack14Be_SSSE3(void* d, const void* s, u32 n, const SOpParameterBlock*) { Unpack14Be(d, s, n); }
void Unpack10Be_SSSE3(void* d, const void* s, u32 n, const SOpParameterBlock*) { Unpack10<true>(d, s, n); }
void DecompandU12_SSSE3(void* d, const void* s, u32 n, const SOpParameterBlock*) { Decompand<DecompandLookup>(d, s, n); }
}  // namespace fastfb
