// MaskedDifference, AVX2: eight pixels a step, integer weight.
#include <immintrin.h>

#include <cstring>

#include "tinctor/kernels/blend_bgra8.h"

namespace Tinctor {

// Each channel becomes ((src - dst) * w + dst) >> 8. With w = 256, src 200 and dst 50 this is
// 38450 >> 8 = 150. Only whole groups of eight are processed; the last count % 8 pixels stay
// untouched.
void MaskedDifference_AVX2(std::uint8_t* dst, const std::uint8_t* mask, std::uint32_t count, const float* scale,
                           const std::uint8_t* src) {
  // scale must be 16-byte aligned and hold four floats. Both halves repeat them, so pixel i uses
  // scale[i % 4].
  const __m128 s4 = _mm_load_ps(scale);
  const __m256 s = _mm256_insertf128_ps(_mm256_castps128_ps256(s4), s4, 1);
  const __m256i one = _mm256_set1_epi32(1);
  const __m256i opaque = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
  const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
  for (std::uint32_t steps = count / 8; steps; --steps, dst += 32, src += 32, mask += 8) {
    long long m;
    std::memcpy(&m, mask, 8);
    const __m256i mi = _mm256_cvtepu8_epi32(_mm_cvtsi64_si128(m));
    // Adding one lets a mask of 255 with scale 1 reach a weight of exactly 256; the conversion
    // truncates.
    const __m256i w = _mm256_cvttps_epi32(_mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_add_epi32(mi, one)), s));
    __m256i r[4];
    for (int j = 0; j < 4; ++j) {
      // Pixels 2j and 2j + 1, one in each 128-bit half.
      long long dp, sp;
      std::memcpy(&dp, dst + 8 * j, 8);
      std::memcpy(&sp, src + 8 * j, 8);
      const __m256i d = _mm256_cvtepu8_epi32(_mm_cvtsi64_si128(dp));
      const __m256i sv = _mm256_cvtepu8_epi32(_mm_cvtsi64_si128(sp));
      // Repeats each pixel's weight over its four channels: j = 1 gives 2, 2, 2, 2, 3, 3, 3, 3.
      const __m256i idx = _mm256_setr_epi32(2 * j, 2 * j, 2 * j, 2 * j, 2 * j + 1, 2 * j + 1, 2 * j + 1, 2 * j + 1);
      const __m256i wj = _mm256_permutevar8x32_epi32(w, idx);
      r[j] = _mm256_srai_epi32(_mm256_add_epi32(_mm256_mullo_epi32(_mm256_sub_epi32(sv, d), wj), d), 8);
    }
    // packs/packus work per 128-bit half: pixels come out as 0 2 4 6 | 1 3 5 7.
    const __m256i packed = _mm256_packus_epi16(_mm256_packs_epi32(r[0], r[1]), _mm256_packs_epi32(r[2], r[3]));
    // Puts the pixels back in order and forces alpha to 255. Negative differences were already
    // clamped to 0 by packus.
    const __m256i out = _mm256_or_si256(_mm256_permutevar8x32_epi32(packed, order), opaque);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst), out);
  }
  _mm256_zeroupper();
}

}  // namespace Tinctor
