// Scanline resampling, AVX2 with FMA3: eight lanes in one vector, the
// weighted taps fused.
#include <immintrin.h>

#include "tinctor/kernels/resample.h"

namespace Tinctor {
namespace {

inline __m256 MulAdd(__m256 a, __m256 b, __m256 c) { return _mm256_fmadd_ps(a, b, c); }

#include "resample_f8_avx.inl"

using I8 = __m256i;
// An aligned store: p must lie on a 32-byte boundary or the instruction faults.
inline void StI(std::int32_t* p, I8 v) { _mm256_store_si256(reinterpret_cast<__m256i*>(p), v); }
inline I8 SetI(std::int32_t v) { return _mm256_set1_epi32(v); }
inline I8 AddI(I8 a, I8 b) { return _mm256_add_epi32(a, b); }
inline I8 Mul16(I8 a) { return _mm256_slli_epi32(a, 4); }
inline I8 CmpGtI(I8 a, I8 b) { return _mm256_cmpgt_epi32(a, b); }
inline I8 AndI(I8 a, I8 b) { return _mm256_and_si256(a, b); }
inline bool AnyI(I8 a) { return !_mm256_testz_si256(a, a); }
// Converts in the current rounding mode, so it is a floor only while that mode is toward negative
// infinity; rounding to nearest would turn 2.7 into 3.
inline I8 FloorI(F8 a) { return _mm256_cvtps_epi32(a); }
inline F8 CvtF(I8 a) { return _mm256_cvtepi32_ps(a); }
// A lane of m must be all ones or all zeros; zeros turn even a NaN into 0.
inline F8 MaskF(F8 a, I8 m) { return _mm256_and_ps(a, _mm256_castsi256_ps(m)); }

#include "resample_impl.inl"

}  // namespace

void ResampleScanline_AVX2_FMA3(const float* t, float* d, float* e, SScanlineResampleParams* p,
                                const std::uint8_t* s) {
  ResampleImpl(t, d, e, p, s);
  // Clears the upper register halves, sparing later SSE code the transition penalty.
  _mm256_zeroupper();
}

}  // namespace Tinctor
