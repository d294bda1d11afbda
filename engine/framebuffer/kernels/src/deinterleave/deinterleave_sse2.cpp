/*
 * Splits pixels into planes or extracts one channel without byte shuffles. Integer extraction
 * shifts the wanted lane down by the count in slot 0, masks it and packs the results; float
 * extraction transposes four pixels and keeps one row. Each extraction step reads 64 bytes and
 * writes 16.
 */
#include "deinterleave_body.inc"
#include "tinctor/framebuffer/RecipeKernels.h"

namespace fastfb {
namespace {

// Lane k of 8-bit pixels: each dword shifted down by slot 0's count, the
// low byte kept and packed.
inline __m128i LaneBytes(__m128i v, __m128i shift) {
  // With a shift of 16, the dword 0x44332211 becomes 0x33.
  return _mm_and_si128(_mm_srl_epi32(v, shift), _mm_set1_epi32(0xFF));
}

// Lane k of 16-bit pixels: each qword shifted down, its low word kept, and
// the two words moved to the unit's first dword.
inline __m128i LaneWords(__m128i v, __m128i shift) {
  const __m128i w = _mm_and_si128(_mm_srl_epi64(v, shift), _mm_set_epi32(0, 0xFFFF, 0, 0xFFFF));
  // The first shuffle puts dwords 0 and 2 side by side, the second words 0 and 2, so both samples
  // end in the low 32 bits in pixel order.
  return _mm_shufflelo_epi16(_mm_shuffle_epi32(w, 0x08), 0x08);
}

// K is the lane to keep and must be 0 to 3, as it indexes the transposed rows.
template <int K>
void ExtractFloat(void* dst, const void* src, u32 count, const SOpParameterBlock*) {
  const u8* s = Bytes(src);
  u8* d = Bytes(dst);
  for (u32 i = 0; i < count; i += 4, s += 64, d += 16) {
    __m128i p[4];
    // After the transpose p[K] holds lane K of all four pixels, in order.
    TransposeDwords(Ld(s), Ld(s + 16), Ld(s + 32), Ld(s + 48), p);
    St(d, p[K]);
  }
}

}  // namespace

// The integer splits name their sample size; the float ones below share a template whose second
// argument is 4 here.
void Deinterleave4U8_SSE2(void* d, const void* s, u32 n, const SOpParameterBlock*) { DeinterleaveU8Plain<4>(d, s, n); }
void Deinterleave3U8_SSE2(void* d, const void* s, u32 n, const SOpParameterBlock*) { DeinterleaveU8Plain<3>(d, s, n); }
void Deinterleave4U16_SSE2(void* d, const void* s, u32 n, const SOpParameterBlock*) { DeinterleaveU16Plain<4>(d, s, n); }
void Deinterleave3U16_SSE2(void* d, const void* s, u32 n, const SOpParameterBlock*) { DeinterleaveU16Plain<3>(d, s, n); }
void Deinterleave4F32_SSE2(void* d, const void* s, u32 n, const SOpParameterBlock*) { DeinterleaveF32<4, 4>(d, s, n); }
void Deinterleave3F32_SSE2(void* d, const void* s, u32 n, const SOpParameterBlock*) { DeinterleaveF32<3, 4>(d, s, n); }

// Sixteen 4-byte pixels become sixteen bytes a step.
void ExtractChannelU8_SSE2(void* dst, const void* src, u32 count, const SOpParameterBlock* params) {
  const __m128i shift = SlotCount(params, 0);
  const u8* s = Bytes(src);
  u8* d = Bytes(dst);
  for (u32 i = 0; i < count; i += 4, s += 64, d += 16) {
    // Both packs saturate, but the lanes were masked to at most 255, so no value changes. Packing
    // in load order keeps the pixels in order.
    const __m128i ab = _mm_packs_epi32(LaneBytes(Ld(s), shift), LaneBytes(Ld(s + 16), shift));
    const __m128i ce = _mm_packs_epi32(LaneBytes(Ld(s + 32), shift), LaneBytes(Ld(s + 48), shift));
    St(d, _mm_packus_epi16(ab, ce));
  }
}

// Eight 8-byte pixels become eight words a step.
void ExtractChannelU16_SSE2(void* dst, const void* src, u32 count, const SOpParameterBlock* params) {
  const __m128i shift = SlotCount(params, 0);
  const u8* s = Bytes(src);
  u8* d = Bytes(dst);
  for (u32 i = 0; i < count; i += 4, s += 64, d += 16) {
    const __m128i a = LaneWords(Ld(s), shift), b = LaneWords(Ld(s + 16), shift);
    const __m128i c = LaneWords(Ld(s + 32), shift), e = LaneWords(Ld(s + 48), shift);
    // Joined by unpacks, because a signed dword pack would clip samples above 0x7FFF.
    St(d, _mm_unpacklo_epi64(_mm_unpacklo_epi32(a, b), _mm_unpacklo_epi32(c, e)));
  }
}

// The lane is fixed by the template argument; the parameter block is passed on but not read.
void ExtractChannel0F32_SSE2(void* d, const void* s, u32 n, const SOpParameterBlock* p) { ExtractFloat<0>(d, s, n, p); }
void ExtractChannel1F32_SSE2(void* d, const void* s, u32 n, const SOpParameterBlock* p) { ExtractFloat<1>(d, s, n, p); }
void ExtractChannel2F32_SSE2(void* d, const void* s, u32 n, const SOpParameterBlock* p) { ExtractFloat<2>(d, s, n, p); }
void ExtractChannel3F32_SSE2(void* d, const void* s, u32 n, const SOpParameterBlock* p) { ExtractFloat<3>(d, s, n, p); }

}  // namespace fastfb
