// The arrangement forms without byte shuffles.
#include "arrange_body.inc"
#include "tinctor/framebuffer/RecipeKernels.h"

namespace fastfb {
namespace {

inline u32 Le32(const u8* p) {
  u32 v;
  std::memcpy(&v, p, 4);
  return v;
}
inline u64 Le64(const u8* p) {
  u64 v;
  std::memcpy(&v, p, 8);
  return v;
}

}  // namespace

void ExpandRgbToRgbaF32_SSE2(void* d, const void* s, u32 n, const SOpParameterBlock* p) { RgbToRgbaF32(d, s, n, p); }

// 16 pixels a block: 4-byte loads at 3-byte spacing, the last one taken from
// the block's final 4 bytes so that nothing past the block is read.
void ExpandRgb8ToRgba_SSE2(void* dst, const void* src, u32 count, const SOpParameterBlock* params) {
  u32 alpha, keep;
  std::memcpy(&alpha, params->slot[0], 4);
  std::memcpy(&keep, params->slot[1], 4);
  const u8* s = Bytes(src);
  u8* d = Bytes(dst);
  for (u32 i = 0; i < count; i += 3, s += 48, d += 64)
    for (u32 k = 0; k < 16; ++k) {
      const u32 v = k < 15 ? Le32(s + 3 * k) : Le32(s + 44) >> 8;
      const u32 px = (v & keep) | alpha;
      std::memcpy(d + 4 * k, &px, 4);
    }
}

void ExpandRgb16ToRgba_SSE2(void* dst, const void* src, u32 count, const SOpParameterBlock* params) {
  u64 alpha, keep;
  std::memcpy(&alpha, params->slot[0], 8);
  std::memcpy(&keep, params->slot[1], 8);
  const u8* s = Bytes(src);
  u8* d = Bytes(dst);
  for (u32 i = 0; i < count; i += 3, s += 48, d += 64)
    for (u32 k = 0; k < 8; ++k) {
      const u64 v = k < 7 ? Le64(s + 6 * k) : Le64(s + 40) >> 16;
      const u64 px = (v & keep) | alpha;
      std::memcpy(d + 8 * k, &px, 8);
    }
}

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
    __m128i x = _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, 3 | 0 << 2 | 1 << 4 | 3 << 6), 3 | 3 << 2 | 1 << 4 | 2 << 6);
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
    x = _mm_and_si128(x, _mm_set_epi16(0, 0, 0, 0, -1, -1, -1, -1));
    x = _mm_insert_epi16(x, _mm_extract_epi16(v, 5), 4);
    x = _mm_insert_epi16(x, _mm_extract_epi16(v, 6), 7);
    St(d, x);
  }
}

// 4:2:2 groups (s0, s1, s2, s3) to (s0, s1, s3, alpha) and (s2, 0, 0, alpha).
void ExpandPairToQuad8_SSE2(void* dst, const void* src, u32 count, const SOpParameterBlock* params) {
  u8 alpha;
  std::memcpy(&alpha, params->slot[0] + 3, 1);
  const u8* s = Bytes(src);
  u8* d = Bytes(dst);
  for (u64 g = 0; g < u64(count) * 4; ++g, s += 4, d += 8) {
    const u8 px[8] = {s[0], s[1], s[3], alpha, s[2], 0, 0, alpha};
    std::memcpy(d, px, 8);
  }
}

void ExpandPairToQuad16_SSE2(void* dst, const void* src, u32 count, const SOpParameterBlock* params) {
  u16 alpha;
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
