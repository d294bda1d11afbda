// Scanline resampling, AVX: eight float lanes in one vector, integers in two halves.
#include <immintrin.h>

#include "tinctor/kernels/resample.h"

namespace Tinctor {
namespace {

inline __m256 MulAdd(__m256 a, __m256 b, __m256 c) { return _mm256_add_ps(c, _mm256_mul_ps(a, b)); }

#include "resample_f8_avx.inl"
#include "resample_i8_avx.inl"
#include "resample_impl.inl"

}  // namespace

void ResampleScanline_AVX(const float* t, float* d, float* e, SScanlineResampleParams* p, const std::uint8_t* s) {
  ResampleImpl(t, d, e, p, s);
  _mm256_zeroupper();
}

}  // namespace Tinctor
