// BlendBgra8, SSSE3: bytes widened and alpha broadcast by byte shuffles.
#include <tmmintrin.h>

#include <cstring>

#include "tinctor/kernels/blend_bgra8.h"

namespace Tinctor {
namespace {

// Builds the shared helper set from byte shuffles and compiles the common kernel bodies with it.
// Indices pick source bytes, and Z, with its top bit set, fills the gaps with zeros, so one
// shuffle can move and widen together. Only the operations whose selectors test the SSSE3 flag are
// exported.
constexpr char Z = static_cast<char>(0x80);

inline __m128i WidenLo(__m128i b) { return _mm_shuffle_epi8(b, _mm_setr_epi8(0, Z, 1, Z, 2, Z, 3, Z, 4, Z, 5, Z, 6, Z, 7, Z)); }
inline __m128i WidenHi(__m128i b) { return _mm_shuffle_epi8(b, _mm_setr_epi8(8, Z, 9, Z, 10, Z, 11, Z, 12, Z, 13, Z, 14, Z, 15, Z)); }
inline __m128i AlphaLo(__m128i b) { return _mm_shuffle_epi8(b, _mm_setr_epi8(3, Z, 3, Z, 3, Z, 3, Z, 7, Z, 7, Z, 7, Z, 7, Z)); }
inline __m128i AlphaHi(__m128i b) { return _mm_shuffle_epi8(b, _mm_setr_epi8(11, Z, 11, Z, 11, Z, 11, Z, 15, Z, 15, Z, 15, Z, 15, Z)); }
// Both masks sit in the low two bytes; index 0 fills the first four lanes, index 1 the last four.
inline __m128i CoverLanes(std::uint8_t m0, std::uint8_t m1) {
  return _mm_shuffle_epi8(_mm_cvtsi32_si128(m0 | m1 << 8), _mm_setr_epi8(0, Z, 0, Z, 0, Z, 0, Z, 1, Z, 1, Z, 1, Z, 1, Z));
}
inline __m128i PixelInts(__m128i b, int i) {
  // The first byte of pixel i: i = 2 gives 8, so bytes 8 to 11 land in four 32-bit lanes. i must
  // stay within 0..3, as the shuffle uses just the low four index bits.
  const char k = static_cast<char>(4 * i);
  return _mm_shuffle_epi8(b, _mm_setr_epi8(k, Z, Z, Z, k + 1, Z, Z, Z, k + 2, Z, Z, Z, k + 3, Z, Z, Z));
}
// Four mask bytes packed in m spread to one 32-bit lane apiece, lowest byte first.
inline __m128i MaskInts(int m) {
  return _mm_shuffle_epi8(_mm_cvtsi32_si128(m), _mm_setr_epi8(0, Z, Z, Z, 1, Z, Z, Z, 2, Z, Z, Z, 3, Z, Z, Z));
}
[[maybe_unused]] inline __m128i MulAdd32(__m128i a, __m128i b, __m128i c) {
  const __m128i even = _mm_mul_epu32(a, b);
  const __m128i odd = _mm_mul_epu32(_mm_srli_epi64(a, 32), _mm_srli_epi64(b, 32));
  // Selector 0x08 gathers the low dwords of both products of a pair; interleaving even with odd
  // restores lane order 0, 1, 2, 3.
  const __m128i lo = _mm_unpacklo_epi32(_mm_shuffle_epi32(even, 0x08), _mm_shuffle_epi32(odd, 0x08));
  return _mm_add_epi32(lo, c);
}

// Lanes 3 and 7 from a, the others from c.
inline __m128i AlphaLanesFrom(__m128i c, __m128i a) {
  // All-ones words mark the alpha lanes; and/andnot stands in for the SSE4.1 word blend.
  const __m128i lanes = _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0);
  return _mm_or_si128(_mm_and_si128(lanes, a), _mm_andnot_si128(lanes, c));
}

#include "blend_impl.inl"

}  // namespace

void DrawCoverageMask_SSSE3(u8* d, const u8* m, u32 w, const SCoverageDrawParams* p) { DrawCoverageMaskImpl(d, m, w, p); }
void PremultiplyAlpha_SSSE3(u8* d, u32 n) { PremultiplyAlphaImpl(d, n); }
void OverPremultiplied_SSSE3(u8* d, const u8* s, u32 n) { OverPremultipliedImpl(d, s, n); }
void OverPremultipliedDoubled_SSSE3(u8* d, const u8* s, u32 n) { OverPremultipliedDoubledImpl(d, s, n); }
void MaskedDifference_SSSE3(u8* d, const u8* m, u32 n, const float* sc, const u8* s) {
  // False selects the float weight, so the result matches MaskedDifference_ReferenceFloat and not
  // the integer one.
  MaskedDifferenceImpl<false>(d, m, n, sc, s);
}

}  // namespace Tinctor
