// Planes to packed pixels: sample i of planes 0..3 becomes the four samples
// of pixel i. src is an array of four row pointers; the fourth advances by
// slot 0's first u32 a step (0 repeats one unit, such as an opaque alpha).
#include "../common/simd128.inc"
#include "tinctor/framebuffer/RecipeKernels.h"

namespace fastfb {
namespace {

// Read cursors over the four planes. The row pointers are copied, so advancing them leaves the
// caller's array unchanged.
struct SPlanes {
  const u8* p[4];
  u32 fourthStep;
  SPlanes(const void* src, const SOpParameterBlock* params) {
    const u8* const* rows = static_cast<const u8* const*>(src);
    for (int k = 0; k < 4; ++k) p[k] = rows[k];
    std::memcpy(&fourthStep, params->slot[0], 4);
  }
  // Call once per step, after the loads. With fourthStep 0 the fourth pointer stays put, so its 16
  // bytes must already hold the repeated value.
  void Next() {
    p[0] += 16;
    p[1] += 16;
    p[2] += 16;
    p[3] += fourthStep;
  }
};

}  // namespace

// Takes 16 bytes from each plane per step and writes 64, which is 16 pixels. Two rounds of
// unpacking do the 4-way merge.
void InterleavePlanes8_SSE2(void* dst, const void* src, u32 count, const SOpParameterBlock* params) {
  SPlanes in(src, params);
  u8* d = Bytes(dst);
  for (u32 i = 0; i < count; ++i, in.Next(), d += 64) {
    const __m128i a = Ld(in.p[0]), b = Ld(in.p[1]), c = Ld(in.p[2]), e = Ld(in.p[3]);
    // ab0 holds a0 b0 a1 b1 up to pixel 7, ab1 pixels 8 to 15; ce0 and ce1 do the same for the
    // other two planes.
    const __m128i ab0 = _mm_unpacklo_epi8(a, b), ab1 = _mm_unpackhi_epi8(a, b);
    const __m128i ce0 = _mm_unpacklo_epi8(c, e), ce1 = _mm_unpackhi_epi8(c, e);
    // Pairing 16-bit units gives a0 b0 c0 e0, a1 b1 c1 e1 and so on. Low before high, and ab0
    // before ab1, keeps the pixels in order.
    St(d, _mm_unpacklo_epi16(ab0, ce0));
    St(d + 16, _mm_unpackhi_epi16(ab0, ce0));
    St(d + 32, _mm_unpacklo_epi16(ab1, ce1));
    St(d + 48, _mm_unpackhi_epi16(ab1, ce1));
  }
}

// The same merge one size up: 8 pixels a step, pairing words and then dwords.
void InterleavePlanes16_SSE2(void* dst, const void* src, u32 count, const SOpParameterBlock* params) {
  SPlanes in(src, params);
  u8* d = Bytes(dst);
  for (u32 i = 0; i < count; ++i, in.Next(), d += 64) {
    const __m128i a = Ld(in.p[0]), b = Ld(in.p[1]), c = Ld(in.p[2]), e = Ld(in.p[3]);
    const __m128i ab0 = _mm_unpacklo_epi16(a, b), ab1 = _mm_unpackhi_epi16(a, b);
    const __m128i ce0 = _mm_unpacklo_epi16(c, e), ce1 = _mm_unpackhi_epi16(c, e);
    St(d, _mm_unpacklo_epi32(ab0, ce0));
    St(d + 16, _mm_unpackhi_epi32(ab0, ce0));
    St(d + 32, _mm_unpacklo_epi32(ab1, ce1));
    St(d + 48, _mm_unpackhi_epi32(ab1, ce1));
  }
}

// Moves 4 pixels a step, one per store. Samples are handled as raw 32-bit patterns, so float
// values pass unchanged.
void InterleavePlanes32_SSE2(void* dst, const void* src, u32 count, const SOpParameterBlock* params) {
  SPlanes in(src, params);
  u8* d = Bytes(dst);
  for (u32 i = 0; i < count; ++i, in.Next(), d += 64) {
    const __m128i a = Ld(in.p[0]), b = Ld(in.p[1]), c = Ld(in.p[2]), e = Ld(in.p[3]);
    const __m128i ab0 = _mm_unpacklo_epi32(a, b), ab1 = _mm_unpackhi_epi32(a, b);
    const __m128i ce0 = _mm_unpacklo_epi32(c, e), ce1 = _mm_unpackhi_epi32(c, e);
    St(d, _mm_unpacklo_epi64(ab0, ce0));
    St(d + 16, _mm_unpackhi_epi64(ab0, ce0));
    St(d + 32, _mm_unpacklo_epi64(ab1, ce1));
    St(d + 48, _mm_unpackhi_epi64(ab1, ce1));
  }
}

}  // namespace fastfb
