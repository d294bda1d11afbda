// Generic byte shuffle of every 16-byte unit by slot 0's mask (a top bit
// gives zero); the Or form then ORs slot 0 into the unit shuffled by slot 1.
// Four units a pass; dst may equal src.
#include <tmmintrin.h>

#include "../common/simd128.inc"
#include "tinctor/framebuffer/RecipeKernels.h"

namespace fastfb {

void ShuffleBytes_SSSE3(void* dst, const void* src, u32 count, const SOpParameterBlock* params) {
  const __m128i mask = Slot(params, 0);
  const u8* s = Bytes(src);
  u8* d = Bytes(dst);
  for (u32 i = 0; i < count; i += 4, s += 64, d += 64) {
    const __m128i a = Ld(s), b = Ld(s + 16), c = Ld(s + 32), e = Ld(s + 48);
    St(d, _mm_shuffle_epi8(a, mask));
    St(d + 16, _mm_shuffle_epi8(b, mask));
    St(d + 32, _mm_shuffle_epi8(c, mask));
    St(d + 48, _mm_shuffle_epi8(e, mask));
  }
}

void ShuffleBytesOr_SSSE3(void* dst, const void* src, u32 count, const SOpParameterBlock* params) {
  const __m128i bits = Slot(params, 0), mask = Slot(params, 1);
  const u8* s = Bytes(src);
  u8* d = Bytes(dst);
  for (u32 i = 0; i < count; i += 4, s += 64, d += 64) {
    const __m128i a = Ld(s), b = Ld(s + 16), c = Ld(s + 32), e = Ld(s + 48);
    St(d, _mm_or_si128(_mm_shuffle_epi8(a, mask), bits));
    St(d + 16, _mm_or_si128(_mm_shuffle_epi8(b, mask), bits));
    St(d + 32, _mm_or_si128(_mm_shuffle_epi8(c, mask), bits));
    St(d + 48, _mm_or_si128(_mm_shuffle_epi8(e, mask), bits));
  }
}

}  // namespace fastfb
