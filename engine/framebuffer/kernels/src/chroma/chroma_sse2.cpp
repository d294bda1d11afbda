#include "chroma.inc"
#include "tinctor/framebuffer/PixelKernels.h"

namespace fastfb {

// Odd pixels take the rounded-up mean of their neighbours' chroma; the last
// odd pixel, with no right neighbour, its left neighbour's.
void InterpolateChroma422U16_SSE2(void* dst, const void* src, u32 count, const SOpParameterBlock*) {
  const u16* s = static_cast<const u16*>(src);
  u16* d = static_cast<u16*>(dst);
  const size_t pixels = size_t(Passes(count, 4)) * 8;
  std::memcpy(d, s, pixels * 8);
  for (size_t i = 1; i < pixels; i += 2)
    for (u32 l = 1; l < 3; ++l)
      d[4 * i + l] = i + 1 < pixels ? u16((u32(s[4 * (i - 1) + l]) + s[4 * (i + 1) + l] + 1) >> 1) : s[4 * (i - 1) + l];
}

// In place: the mean is ORed into the odd pixel's chroma lanes, which hold
// zero; the last odd pixel copies its left neighbour's.
void InterpolateChroma422F32_SSE2(void* dst, const void*, u32 count, const SOpParameterBlock*) {
  float* d = static_cast<float*>(dst);
  const size_t pixels = size_t(Passes(count, 8)) * 8;
  const __m128 half = _mm_set1_ps(0.5f);
  const __m128 chroma = _mm_castsi128_ps(_mm_setr_epi32(0, -1, -1, 0));
  // The even pixels are only read, so each right neighbour is the next
  // odd pixel's left one.
  __m128 left = _mm_loadu_ps(d);
  size_t i = 1;
  for (; i + 1 < pixels; i += 2) {
    const __m128 right = _mm_loadu_ps(d + 4 * (i + 1));
    const __m128 mean = _mm_mul_ps(_mm_add_ps(left, right), half);
    _mm_storeu_ps(d + 4 * i, _mm_or_ps(_mm_loadu_ps(d + 4 * i), _mm_and_ps(mean, chroma)));
    left = right;
  }
  const __m128 x = _mm_loadu_ps(d + 4 * i);
  _mm_storeu_ps(d + 4 * i, _mm_or_ps(_mm_andnot_ps(chroma, x), _mm_and_ps(left, chroma)));
}

void InterpolateChroma420F32_SSE2(void* d, const void* s, u32 n, const SOpParameterBlock*) { Chroma420Row<false>(d, s, n, 4); }

}  // namespace fastfb
