// Masked blend rows, AVX2 with FMA3: eight pixels a step, the blend fused.
#include <immintrin.h>

#include "tinctor/kernels/masked_blend.h"

namespace Tinctor {
namespace {

// Rounds once, after the sum, so results can differ in the last bit from a separate multiply and
// add; the dispatcher finishes such rows with the fused reference.
inline __m256 MulAdd(__m256 a, __m256 b, __m256 c) { return _mm256_fmadd_ps(a, b, c); }

#include "maskedblend_row8.inl"

}  // namespace

// The template arguments use the reference's numbering: first plain, alpha or inverse alpha as 0,
// 1, 2, then no mask, mask or inverted mask.
void MaskedBlendRow_Plain_AVX2_FMA3(float* d, const float* o, std::uint32_t n, const void* p) { Row8<0, 0>(d, o, nullptr, n, p); }
void MaskedBlendRow_PlainMask_AVX2_FMA3(float* d, const float* o, const float* m, std::uint32_t n, const void* p) { Row8<0, 1>(d, o, m, n, p); }
void MaskedBlendRow_PlainInvertedMask_AVX2_FMA3(float* d, const float* o, const float* m, std::uint32_t n, const void* p) { Row8<0, 2>(d, o, m, n, p); }
void MaskedBlendRow_Alpha_AVX2_FMA3(float* d, const float* o, std::uint32_t n, const void* p) { Row8<1, 0>(d, o, nullptr, n, p); }
void MaskedBlendRow_InverseAlpha_AVX2_FMA3(float* d, const float* o, std::uint32_t n, const void* p) { Row8<2, 0>(d, o, nullptr, n, p); }

}  // namespace Tinctor
