/*
 * Clamps half-float rows against per-lane float bounds that the clamp recipe leaves in slots 0 and
 * 1.
 */
#include "clamp.inc"
#include "tinctor/framebuffer/PixelKernels.h"

namespace fastfb {
// Half samples through float and back, nearest even.
void ClampHalf_F16C(void* dst, const void* src, u32 count, const SOpParameterBlock* p) {
  float lo[4], hi[4];
  for (u32 j = 0; j < 4; ++j) {
    lo[j] = SlotLane<float>(p, 0, j);
    hi[j] = SlotLane<float>(p, 1, j);
  }
  // Counts half samples: a pass is four 16-byte units of eight halves, so 32 samples.
  const size_t n = size_t(Passes(count, 4)) * 4 * 8;
  const u16* s = static_cast<const u16*>(src);
  u16* d = static_cast<u16*>(dst);
  for (size_t i = 0; i < n; i += 8) {
    __m128 a = _mm_cvtph_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(s + i)));
    __m128 b = _mm_cvtph_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(s + i + 4)));
    const __m128 l = _mm_loadu_ps(lo), h = _mm_loadu_ps(hi);
    // The order matters: max returns its second operand for a NaN sample, so NaN becomes the low
    // bound, and where the bounds cross the high one wins.
    a = _mm_min_ps(_mm_max_ps(a, l), h);
    b = _mm_min_ps(_mm_max_ps(b, l), h);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(d + i), _mm_cvtps_ph(a, _MM_FROUND_TO_NEAREST_INT));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(d + i + 4), _mm_cvtps_ph(b, _MM_FROUND_TO_NEAREST_INT));
  }
}
}  // namespace fastfb
