// Byte reversal of every 2-, 4- or 8-byte unit without byte shuffles: word
// shuffles put the words in place, then the bytes of each word swap. Four
// units a pass; dst may equal src.
#include "../common/simd128.inc"
#include "tinctor/framebuffer/RecipeKernels.h"

namespace fastfb {
namespace {

inline __m128i SwapWordBytes(__m128i v) { return _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8)); }
inline __m128i SwapDwords(__m128i v) {
  v = _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, 0xB1), 0xB1);
  return SwapWordBytes(v);
}
inline __m128i SwapQwords(__m128i v) {
  v = _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, 0x1B), 0x1B);
  return SwapWordBytes(v);
}

template <__m128i (*Swap)(__m128i)>
void SwapRow(void* dst, const void* src, u32 count) {
  const u8* s = Bytes(src);
  u8* d = Bytes(dst);
  for (u32 i = 0; i < count; i += 4, s += 64, d += 64) {
    const __m128i a = Ld(s), b = Ld(s + 16), c = Ld(s + 32), e = Ld(s + 48);
    St(d, Swap(a));
    St(d + 16, Swap(b));
    St(d + 32, Swap(c));
    St(d + 48, Swap(e));
  }
}

}  // namespace

void SwapBytes16Units_SSE2(void* dst, const void* src, u32 count, const SOpParameterBlock*) {
  SwapRow<SwapWordBytes>(dst, src, count);
}
void SwapBytes32Units_SSE2(void* dst, const void* src, u32 count, const SOpParameterBlock*) {
  SwapRow<SwapDwords>(dst, src, count);
}
void SwapBytes64Units_SSE2(void* dst, const void* src, u32 count, const SOpParameterBlock*) {
  SwapRow<SwapQwords>(dst, src, count);
}

}  // namespace fastfb
