// BlendBgra8, SSE2: bytes widened by unpacking, alpha broadcast by word shuffles.
#include <emmintrin.h>

#include <cstring>

#include "tinctor/kernels/blend_bgra8.h"

namespace Tinctor {
namespace {

// Supplies the small SSE2 building blocks that the kernel bodies in blend_impl.inl are written on,
// then exports those bodies under SSE2 names. The helpers have to be declared before the include,
// with the names and lane layouts the other instruction-set files use. The unnamed namespace keeps
// those equal names apart at link time.
inline __m128i WidenLo(__m128i b) { return _mm_unpacklo_epi8(b, _mm_setzero_si128()); }
inline __m128i WidenHi(__m128i b) { return _mm_unpackhi_epi8(b, _mm_setzero_si128()); }
// Selector 0xFF repeats word 3 of each half, so lanes 0-3 hold the alpha of pixel 0 and lanes 4-7
// that of pixel 1.
inline __m128i AlphaLo(__m128i b) { return _mm_shufflehi_epi16(_mm_shufflelo_epi16(WidenLo(b), 0xFF), 0xFF); }
inline __m128i AlphaHi(__m128i b) { return _mm_shufflehi_epi16(_mm_shufflelo_epi16(WidenHi(b), 0xFF), 0xFF); }
inline __m128i CoverLanes(std::uint8_t m0, std::uint8_t m1) {
  // The masks start in words 0 and 1; doubling words and then dwords gives four lanes of m0
  // followed by four of m1.
  const __m128i x = _mm_cvtsi32_si128(m0 | m1 << 16);
  const __m128i y = _mm_unpacklo_epi16(x, x);
  return _mm_unpacklo_epi32(y, y);
}
inline __m128i PixelInts(__m128i b, int i) {
  // For i = 2 this takes the upper half and then its lower part, bytes 8 to 11.
  const __m128i w = i < 2 ? WidenLo(b) : WidenHi(b);
  return (i & 1) ? _mm_unpackhi_epi16(w, _mm_setzero_si128()) : _mm_unpacklo_epi16(w, _mm_setzero_si128());
}
inline __m128i MaskInts(int m) {
  return _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(m), _mm_setzero_si128()), _mm_setzero_si128());
}
// Low 32 bits of the products, from two 32x32->64 multiplies.
[[maybe_unused]] inline __m128i MulAdd32(__m128i a, __m128i b, __m128i c) {
  const __m128i even = _mm_mul_epu32(a, b);
  // The multiply reads dwords 0 and 2, so the shift brings 1 and 3 into place. The low 32 bits are
  // the same for signed operands, so negative differences work.
  const __m128i odd = _mm_mul_epu32(_mm_srli_epi64(a, 32), _mm_srli_epi64(b, 32));
  const __m128i lo = _mm_unpacklo_epi32(_mm_shuffle_epi32(even, 0x08), _mm_shuffle_epi32(odd, 0x08));
  return _mm_add_epi32(lo, c);
}

// Lanes 3 and 7 from a, the others from c.
inline __m128i AlphaLanesFrom(__m128i c, __m128i a) {
  // Arguments run from lane 7 down to lane 0.
  const __m128i lanes = _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0);
  return _mm_or_si128(_mm_and_si128(lanes, a), _mm_andnot_si128(lanes, c));
}

#include "blend_impl.inl"

}  // namespace

void DrawCoverageMask_SSE2(u8* d, const u8* m, u32 w, const SCoverageDrawParams* p) { DrawCoverageMaskImpl(d, m, w, p); }
void PremultiplyAlpha_SSE2(u8* d, u32 n) { PremultiplyAlphaImpl(d, n); }
void OverPremultiplied_SSE2(u8* d, const u8* s, u32 n) { OverPremultipliedImpl(d, s, n); }
void OverPremultipliedDoubled_SSE2(u8* d, const u8* s, u32 n) { OverPremultipliedDoubledImpl(d, s, n); }
void OverConstantColor_SSE2(u8* d, u32 c, u32 n) { OverConstantColorImpl(d, c, n); }
void OverWithOpacity_SSE2(u8* d, const u8* s, u32 n, u16 o) { OverWithOpacityImpl(d, s, n, o); }
void OverWithOpacityDoubled_SSE2(u8* d, const u8* s, u32 n, u16 o) { OverWithOpacityDoubledImpl(d, s, n, o); }
void MaskedDifference_SSE2(u8* d, const u8* m, u32 n, const float* sc, const u8* s) {
  MaskedDifferenceImpl<false>(d, m, n, sc, s);
}

}  // namespace Tinctor
