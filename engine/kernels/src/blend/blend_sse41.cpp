// BlendBgra8, SSE4.1: zero-extending widening, byte-shuffle broadcasts,
// 32-bit integer multiplies for the integer-weight difference.
#include <smmintrin.h>

#include <cstring>

#include "tinctor/kernels/blend_bgra8.h"

namespace Tinctor {
namespace {

// Provides the same helper set as the other blend files, built on SSE4.1 instructions, and exports
// the operations whose selectors test for that flag. The included kernel bodies see identical lane
// layouts, whichever helpers they are compiled with. Z is a shuffle index with its top bit set,
// which makes the byte shuffle write zero.
constexpr char Z = static_cast<char>(0x80);

inline __m128i WidenLo(__m128i b) { return _mm_cvtepu8_epi16(b); }
// The conversion reads the low 8 bytes, so the upper ones are shifted down first.
inline __m128i WidenHi(__m128i b) { return _mm_cvtepu8_epi16(_mm_srli_si128(b, 8)); }
// One shuffle broadcasts and widens: byte 3 followed by a zero is a 16-bit lane holding the first
// pixel's alpha.
inline __m128i AlphaLo(__m128i b) { return _mm_shuffle_epi8(b, _mm_setr_epi8(3, Z, 3, Z, 3, Z, 3, Z, 7, Z, 7, Z, 7, Z, 7, Z)); }
inline __m128i AlphaHi(__m128i b) { return _mm_shuffle_epi8(b, _mm_setr_epi8(11, Z, 11, Z, 11, Z, 11, Z, 15, Z, 15, Z, 15, Z, 15, Z)); }
inline __m128i CoverLanes(std::uint8_t m0, std::uint8_t m1) {
  return _mm_shuffle_epi8(_mm_cvtsi32_si128(m0 | m1 << 8), _mm_setr_epi8(0, Z, 0, Z, 0, Z, 0, Z, 1, Z, 1, Z, 1, Z, 1, Z));
}
inline __m128i PixelInts(__m128i b, int i) {
  // The byte shift needs a compile-time count, hence a case per pixel instead of 4 * i.
  switch (i) {
    case 0: return _mm_cvtepu8_epi32(b);
    case 1: return _mm_cvtepu8_epi32(_mm_srli_si128(b, 4));
    case 2: return _mm_cvtepu8_epi32(_mm_srli_si128(b, 8));
    default: return _mm_cvtepu8_epi32(_mm_srli_si128(b, 12));
  }
}
inline __m128i MaskInts(int m) { return _mm_cvtepu8_epi32(_mm_cvtsi32_si128(m)); }
// The low 32 bits of the product suit signed and unsigned operands alike.
inline __m128i MulAdd32(__m128i a, __m128i b, __m128i c) { return _mm_add_epi32(_mm_mullo_epi32(a, b), c); }

// Lanes 3 and 7 from a, the others from c.
inline __m128i AlphaLanesFrom(__m128i c, __m128i a) { return _mm_blend_epi16(c, a, 0x88); }

#include "blend_impl.inl"

}  // namespace

void DrawCoverageMask_SSE41(u8* d, const u8* m, u32 w, const SCoverageDrawParams* p) { DrawCoverageMaskImpl(d, m, w, p); }
void OverConstantColor_SSE41(u8* d, u32 c, u32 n) { OverConstantColorImpl(d, c, n); }
void OverWithOpacity_SSE41(u8* d, const u8* s, u32 n, u16 o) { OverWithOpacityImpl(d, s, n, o); }
void OverWithOpacityDoubled_SSE41(u8* d, const u8* s, u32 n, u16 o) { OverWithOpacityDoubledImpl(d, s, n, o); }
void MaskedDifference_SSE41(u8* d, const u8* m, u32 n, const float* sc, const u8* s) {
  // True selects the integer weight, which the single-instruction 32-bit multiply serves.
  MaskedDifferenceImpl<true>(d, m, n, sc, s);
}

}  // namespace Tinctor
