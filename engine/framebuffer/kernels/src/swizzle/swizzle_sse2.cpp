// Channel-order swizzles without byte shuffles: 8-bit pixels by masks and
// shifts, 16-bit pixels word by word, float pixels by one 32-bit lane
// shuffle per code. dst may equal src (each pass reads before it writes).
#include "../common/simd128.inc"
#include "tinctor/framebuffer/RecipeKernels.h"

namespace fastfb {
namespace {

// Each pass isolates one channel with mask[k], moves it and ORs it in, so the four results must
// land on different bits. For example mask 0x000000FF, left 16 and right 0 turn 0x000000AA into
// 0x00AA0000. The left shift comes first and drops what passes bit 31.
inline __m128i SwizzleShifted(__m128i px, const __m128i mask[4], const __m128i left[4], const __m128i right[4]) {
  __m128i out = _mm_setzero_si128();
  for (int k = 0; k < 4; ++k)
    out = _mm_or_si128(out, _mm_srl_epi32(_mm_sll_epi32(_mm_and_si128(px, mask[k]), left[k]), right[k]));
  return out;
}

// Output word j of each 8-byte pixel from the byte offset in slot j.
inline __m128i SwizzleWordPair(__m128i px, const __m128i from[4]) {
  // Keeps the low 16 bits of each 64-bit half, so a word shifted down to the bottom loses its
  // neighbours before it moves to its place.
  const __m128i word = _mm_set_epi32(0, 0xFFFF, 0, 0xFFFF);
  __m128i out = _mm_setzero_si128();
  out = _mm_or_si128(out, _mm_and_si128(_mm_srl_epi64(px, from[0]), word));
  out = _mm_or_si128(out, _mm_slli_epi64(_mm_and_si128(_mm_srl_epi64(px, from[1]), word), 16));
  out = _mm_or_si128(out, _mm_slli_epi64(_mm_and_si128(_mm_srl_epi64(px, from[2]), word), 32));
  // Needs no mask, since shifting left by 48 pushes out all but the low word.
  out = _mm_or_si128(out, _mm_slli_epi64(_mm_srl_epi64(px, from[3]), 48));
  return out;
}

template <int T0, int T1, int T2, int T3>
inline void SwizzleFloatBody(void* dst, const void* src, u32 count, const SOpParameterBlock*) {
  // Two bits per output lane: lane j of the result takes source lane Tj. Lanes <2, 1, 0, 3> give 2
  // + 4 + 0 + 192 = 198.
  constexpr int kSelect = T0 | (T1 << 2) | (T2 << 4) | (T3 << 6);
  const u8* s = Bytes(src);
  u8* d = Bytes(dst);
  // Handles four 16-byte units per pass, so a count of 5 reads and writes 8 units, 128 bytes. Both
  // rows need that room.
  for (u32 i = 0; i < count; i += 4, s += 64, d += 64) {
    const __m128i a = Ld(s), b = Ld(s + 16), c = Ld(s + 32), e = Ld(s + 48);
    St(d, _mm_shuffle_epi32(a, kSelect));
    St(d + 16, _mm_shuffle_epi32(b, kSelect));
    St(d + 32, _mm_shuffle_epi32(c, kSelect));
    St(d + 48, _mm_shuffle_epi32(e, kSelect));
  }
}

}  // namespace

// Reads masks from slots 0..3, left counts from slots 4..7 and right counts from slots 8..11, once
// before the loop.
void SwizzleBytesByShifts_SSE2(void* dst, const void* src, u32 count, const SOpParameterBlock* params) {
  __m128i mask[4], left[4], right[4];
  for (u32 k = 0; k < 4; ++k) {
    mask[k] = Slot(params, k);
    left[k] = SlotCount(params, 4 + k);
    right[k] = SlotCount(params, 8 + k);
  }
  const u8* s = Bytes(src);
  u8* d = Bytes(dst);
  // Two units per pass; an odd count is rounded up to the next 32 bytes.
  for (u32 i = 0; i < count; i += 2, s += 32, d += 32) {
    const __m128i a = Ld(s), b = Ld(s + 16);
    St(d, SwizzleShifted(a, mask, left, right));
    St(d + 16, SwizzleShifted(b, mask, left, right));
  }
}

void SwizzleWords_SSE2(void* dst, const void* src, u32 count, const SOpParameterBlock* params) {
  __m128i from[4];
  for (u32 j = 0; j < 4; ++j) {
    u32 offset;
    std::memcpy(&offset, params->slot[j], 4);
    // Turns a byte offset into the bit count the 64-bit shift takes: offset 6 becomes 48 and
    // brings word 3 to the bottom.
    from[j] = _mm_cvtsi32_si128(int(offset * 8));
  }
  const u8* s = Bytes(src);
  u8* d = Bytes(dst);
  for (u32 i = 0; i < count; i += 2, s += 32, d += 32) {
    const __m128i a = Ld(s), b = Ld(s + 16);
    St(d, SwizzleWordPair(a, from));
    St(d + 16, SwizzleWordPair(b, from));
  }
}

// Codes 2..24 in order, each with its lanes (t0, t1, t2, t3).
const OpKernel kSwizzleFloat_SSE2[23] = {
    SwizzleFloatBody<1, 0, 2, 3>, SwizzleFloatBody<0, 2, 1, 3>, SwizzleFloatBody<2, 0, 1, 3>,
    SwizzleFloatBody<1, 2, 0, 3>, SwizzleFloatBody<2, 1, 0, 3>, SwizzleFloatBody<0, 1, 3, 2>,
    SwizzleFloatBody<1, 0, 3, 2>, SwizzleFloatBody<0, 3, 1, 2>, SwizzleFloatBody<3, 0, 1, 2>,
    SwizzleFloatBody<1, 3, 0, 2>, SwizzleFloatBody<3, 1, 0, 2>, SwizzleFloatBody<0, 2, 3, 1>,
    SwizzleFloatBody<2, 0, 3, 1>, SwizzleFloatBody<0, 3, 2, 1>, SwizzleFloatBody<3, 0, 2, 1>,
    SwizzleFloatBody<2, 3, 0, 1>, SwizzleFloatBody<3, 2, 0, 1>, SwizzleFloatBody<1, 2, 3, 0>,
    SwizzleFloatBody<2, 1, 3, 0>, SwizzleFloatBody<1, 3, 2, 0>, SwizzleFloatBody<3, 1, 2, 0>,
    SwizzleFloatBody<2, 3, 1, 0>, SwizzleFloatBody<3, 2, 1, 0>,
};

}  // namespace fastfb
