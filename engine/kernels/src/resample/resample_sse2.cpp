// Scanline resampling, SSE2: eight lanes in two 128-bit halves.
#include <emmintrin.h>

#include "tinctor/kernels/resample.h"

namespace Tinctor {
namespace {

inline __m128i FloorPs(__m128 v) { return _mm_cvtps_epi32(v); }  // a floor in this kernel's mode
inline __m128 MulAdd(__m128 a, __m128 b, __m128 c) { return _mm_add_ps(c, _mm_mul_ps(a, b)); }
inline bool AnyLane(__m128i lo, __m128i hi) { return _mm_movemask_epi8(_mm_or_si128(lo, hi)) != 0; }

#include "resample_f8_sse.inl"
inline bool AnyI(I8 a) { return AnyLane(a.lo, a.hi); }
#include "resample_impl.inl"

}  // namespace

void ResampleScanline_SSE2(const float* t, float* d, float* e, SScanlineResampleParams* p, const std::uint8_t* s) {
  ResampleImpl(t, d, e, p, s);
}

}  // namespace Tinctor
