// The arrangement forms without byte shuffles.
#include "arrange_body.inc"
#include "tinctor/framebuffer/RecipeKernels.h"

namespace fastfb {

// Reads the alpha vector from slot 0 and relies on the keep mask that the builder adds in slot 1
// for this variant.
void ExpandRgbToRgbaF32_SSE2(void* d, const void* s, u32 n, const SOpParameterBlock* p) { RgbToRgbaF32(d, s, n, p); }

// Each 12-byte window as two overlapping qwords (bytes 0-7 and 6-13): two
// 3-byte pixels of each spread into dwords by a shift and two masks.
void ExpandRgb8ToRgba_SSE2(void* dst, const void* src, u32 count, const SOpParameterBlock* params) {
  const __m128i alpha = Slot(params, 0);
  // The second pixel lies in bytes 3 to 5 of each qword; the left shift by 8 bits moves it to
  // bytes 4 to 6, which the high mask keeps.
  const __m128i low = _mm_set1_epi64x(0x0000000000FFFFFFll), high = _mm_set1_epi64x(0x00FFFFFF00000000ll);
  const u8* s = Bytes(src);
  u8* d = Bytes(dst);
  // Every pass consumes three whole units and writes four, so count must be a multiple of 3: a
  // count of 4 would run two passes and touch 96 source bytes.
  for (u32 i = 0; i < count; i += 3, s += 48, d += 64) {
    __m128i w[4];
    Windows(s, w);
    for (int k = 0; k < 4; ++k) {
      const __m128i v = _mm_unpacklo_epi64(w[k], _mm_srli_si128(w[k], 6));
      const __m128i px = _mm_or_si128(_mm_and_si128(v, low), _mm_and_si128(_mm_slli_epi64(v, 8), high));
      St(d + 16 * k, _mm_or_si128(px, alpha));
    }
  }
}

// Each window's two 6-byte pixels as qwords, the alpha word ORed in.
void ExpandRgb16ToRgba_SSE2(void* dst, const void* src, u32 count, const SOpParameterBlock* params) {
  const __m128i alpha = Slot(params, 0), keep = Slot(params, 1);
  const u8* s = Bytes(src);
  u8* d = Bytes(dst);
  for (u32 i = 0; i < count; i += 3, s += 48, d += 64) {
    __m128i w[4];
    Windows(s, w);
    // The first qword takes bytes 0 to 7 of the window, but bytes 6 and 7 belong to the second
    // pixel, so they must be masked off before alpha is ORed in.
    for (int k = 0; k < 4; ++k)
      St(d + 16 * k, _mm_or_si128(_mm_and_si128(_mm_unpacklo_epi64(w[k], _mm_srli_si128(w[k], 6)), keep), alpha));
  }
}

// Interleaving with zeros puts each byte in the low half of a little-endian word: 0xAB becomes
// 0x00AB. The value is not rescaled.
void ZeroExtendU8ToU16_SSE2(void* dst, const void* src, u32 count, const SOpParameterBlock*) {
  const __m128i z = _mm_setzero_si128();
  const u8* s = Bytes(src);
  u8* d = Bytes(dst);
  for (u32 i = 0; i < count; ++i, s += 16, d += 32) {
    const __m128i v = Ld(s);
    St(d, _mm_unpacklo_epi8(v, z));
    St(d + 16, _mm_unpackhi_epi8(v, z));
  }
}

void KeepLowQwords_SSE2(void* dst, const void* src, u32 count, const SOpParameterBlock*) {
  const u8* s = Bytes(src);
  u8* d = Bytes(dst);
  // Two source units shrink to one, so count must be even.
  for (u32 i = 0; i < count; i += 2, s += 32, d += 16) St(d, _mm_unpacklo_epi64(Ld(s), Ld(s + 16)));
}

void KeepHighQwords_SSE2(void* dst, const void* src, u32 count, const SOpParameterBlock*) {
  const u8* s = Bytes(src);
  u8* d = Bytes(dst);
  for (u32 i = 0; i < count; i += 2, s += 32, d += 16) St(d, _mm_unpackhi_epi64(Ld(s), Ld(s + 16)));
}

// Words 3, 0, 1, 4, 7, 2, 5, 6 of every unit, then slot 0 ORed in.
void ReorderWordQuads_SSE2(void* dst, const void* src, u32 count, const SOpParameterBlock* params) {
  const __m128i bits = Slot(params, 0);
  const u8* s = Bytes(src);
  u8* d = Bytes(dst);
  for (u32 i = 0; i < count; ++i, s += 16, d += 16) {
    const __m128i v = Ld(s);
    // The two shuffles work within their own halves and give words 3, 0, 1, 3, 7, 7, 5, 6.
    // Positions 3 and 5 hold fillers, because the words they need, 4 and 2, lie in the opposite
    // half.
    __m128i x = _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, 3 | 0 << 2 | 1 << 4 | 3 << 6), 3 | 3 << 2 | 1 << 4 | 2 << 6);
    // Both inserts read from v, since x no longer has its words in source order.
    x = _mm_insert_epi16(x, _mm_extract_epi16(v, 4), 3);
    x = _mm_insert_epi16(x, _mm_extract_epi16(v, 2), 5);
    St(d, _mm_or_si128(x, bits));
  }
}

// Words 1, 0, 4, 2, 5, zero, zero, 6 of every unit.
void ReorderPackedPair_SSE2(void* dst, const void* src, u32 count, const SOpParameterBlock*) {
  const u8* s = Bytes(src);
  u8* d = Bytes(dst);
  for (u32 i = 0; i < count; ++i, s += 16, d += 16) {
    const __m128i v = Ld(s);
    __m128i x = _mm_shufflelo_epi16(v, 1 | 0 << 2 | 0 << 4 | 2 << 6);  // 1 0 _ 2
    x = _mm_insert_epi16(x, _mm_extract_epi16(v, 4), 2);
    // Clears the upper half, which leaves words 5 and 6 zero. It must come before the inserts into
    // words 4 and 7, or it would wipe them.
    x = _mm_and_si128(x, _mm_set_epi16(0, 0, 0, 0, -1, -1, -1, -1));
    x = _mm_insert_epi16(x, _mm_extract_epi16(v, 5), 4);
    x = _mm_insert_epi16(x, _mm_extract_epi16(v, 6), 7);
    St(d, x);
  }
}

// 4:2:2 groups (s0, s1, s2, s3) to (s0, s1, s3, alpha) and (s2, 0, 0, alpha).
void ExpandPairToQuad8_SSE2(void* dst, const void* src, u32 count, const SOpParameterBlock* params) {
  u8 alpha;
  // Byte 3 is the top byte of the broadcast dword 0xFF000000 in little-endian order.
  std::memcpy(&alpha, params->slot[0] + 3, 1);
  const u8* s = Bytes(src);
  u8* d = Bytes(dst);
  // Four groups per 16-byte unit; the product is 64-bit because a u32 would wrap from count = 2^30
  // on.
  for (u64 g = 0; g < u64(count) * 4; ++g, s += 4, d += 8) {
    // The group 10, 20, 30, 40 with alpha 255 gives 10, 20, 40, 255 and 30, 0, 0, 255.
    const u8 px[8] = {s[0], s[1], s[3], alpha, s[2], 0, 0, alpha};
    std::memcpy(d, px, 8);
  }
}

void ExpandPairToQuad16_SSE2(void* dst, const void* src, u32 count, const SOpParameterBlock* params) {
  u16 alpha;
  // Bytes 6 and 7 hold the maximum that the builder shifted left by 48.
  std::memcpy(&alpha, params->slot[0] + 6, 2);
  const u8* s = Bytes(src);
  u8* d = Bytes(dst);
  for (u64 g = 0; g < u64(count) * 2; ++g, s += 8, d += 16) {
    u16 w[4];
    std::memcpy(w, s, 8);
    const u16 px[8] = {w[0], w[1], w[3], alpha, w[2], 0, 0, alpha};
    std::memcpy(d, px, 16);
  }
}

}  // namespace fastfb
