// Scanline resampling, SSE4.1: explicit floors by rounding and a lane test.
#include <smmintrin.h>

#include "tinctor/kernels/resample.h"

namespace Tinctor {
namespace {

inline __m128i FloorPs(__m128 v) { return _mm_cvtps_epi32(_mm_round_ps(v, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC)); }
inline __m128 MulAdd(__m128 a, __m128 b, __m128 c) { return _mm_add_ps(c, _mm_mul_ps(a, b)); }

#include "resample_f8_sse.inl"
inline bool AnyI(I8 a) {
  const __m128i m = _mm_or_si128(a.lo, a.hi);
  return !_mm_testz_si128(m, m);
}
#include "resample_impl.inl"

}  // namespace

void ResampleScanline_SSE41(const float* t, float* d, float* e, SScanlineResampleParams* p, const std::uint8_t* s) {
  ResampleImpl(t, d, e, p, s);
}

}  // namespace Tinctor
