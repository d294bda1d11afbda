// Scanline resampling, AVX with FMA4: the weighted taps fused; compiled with -mfma4, chosen only
// when "FMA4" is present.
#include <x86intrin.h>

#include "tinctor/kernels/resample.h"

namespace Tinctor {
namespace {

inline __m256 MulAdd(__m256 a, __m256 b, __m256 c) { return _mm256_macc_ps(a, b, c); }

#include "resample_f8_avx.inl"
#include "resample_i8_avx.inl"
#include "resample_impl.inl"

}  // namespace

void ResampleScanline_AVX_FMA4(const float* t, float* d, float* e, SScanlineResampleParams* p, const std::uint8_t* s) {
  ResampleImpl(t, d, e, p, s);
  _mm256_zeroupper();
}

}  // namespace Tinctor
