// MaskedDifference, XOP: integer weight, multiply and add in one XOP
// instruction. Compiled with -mxop; chosen only when "XOP" is present.
#include <x86intrin.h>

#include <cstring>

#include "tinctor/kernels/blend_bgra8.h"

namespace Tinctor {
namespace {

inline __m128i WidenLo(__m128i b) { return _mm_cvtepu8_epi16(b); }
inline __m128i WidenHi(__m128i b) { return _mm_cvtepu8_epi16(_mm_srli_si128(b, 8)); }
inline __m128i AlphaLo(__m128i b) { return _mm_shufflehi_epi16(_mm_shufflelo_epi16(WidenLo(b), 0xFF), 0xFF); }
inline __m128i AlphaHi(__m128i b) { return _mm_shufflehi_epi16(_mm_shufflelo_epi16(WidenHi(b), 0xFF), 0xFF); }
inline __m128i CoverLanes(std::uint8_t m0, std::uint8_t m1) {
  const __m128i x = _mm_cvtsi32_si128(m0 | m1 << 16);
  const __m128i y = _mm_unpacklo_epi16(x, x);
  return _mm_unpacklo_epi32(y, y);
}
// The byte permute of XOP spreads one pixel's bytes into 32-bit lanes.
inline __m128i PixelInts(__m128i b, int i) {
  const char k = static_cast<char>(4 * i);
  const char Z = static_cast<char>(0x80);  // XOP permute: 0x80 selects zero
  return _mm_perm_epi8(b, b, _mm_setr_epi8(k, Z, Z, Z, k + 1, Z, Z, Z, k + 2, Z, Z, Z, k + 3, Z, Z, Z));
}
inline __m128i MaskInts(int m) { return _mm_cvtepu8_epi32(_mm_cvtsi32_si128(m)); }
inline __m128i MulAdd32(__m128i a, __m128i b, __m128i c) { return _mm_macc_epi32(a, b, c); }

// Lanes 3 and 7 from a, the others from c.
inline __m128i AlphaLanesFrom(__m128i c, __m128i a) { return _mm_blend_epi16(c, a, 0x88); }

#include "blend_impl.inl"

}  // namespace

void MaskedDifference_XOP(u8* d, const u8* m, u32 n, const float* sc, const u8* s) {
  MaskedDifferenceImpl<true>(d, m, n, sc, s);
}

}  // namespace Tinctor
