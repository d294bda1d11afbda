// The byte shuffle with the two-source permute: every mask byte plus 16
// picks from the second source, and a control whose top three bits are 100
// gives zero, so masks of 0..15 and 0x80..0x8F act as the byte shuffle's.
#include <x86intrin.h>

#include "../common/simd128.inc"
#include "tinctor/framebuffer/RecipeKernels.h"

namespace fastfb {

void ShuffleBytes_XOP(void* dst, const void* src, u32 count, const SOpParameterBlock* params) {
  const __m128i control = _mm_add_epi8(Slot(params, 0), _mm_set1_epi8(16));
  const u8* s = Bytes(src);
  u8* d = Bytes(dst);
  for (u32 i = 0; i < count; i += 4, s += 64, d += 64) {
    const __m128i a = Ld(s), b = Ld(s + 16), c = Ld(s + 32), e = Ld(s + 48);
    St(d, _mm_perm_epi8(a, a, control));
    St(d + 16, _mm_perm_epi8(b, b, control));
    St(d + 32, _mm_perm_epi8(c, c, control));
    St(d + 48, _mm_perm_epi8(e, e, control));
  }
}

}  // namespace fastfb
