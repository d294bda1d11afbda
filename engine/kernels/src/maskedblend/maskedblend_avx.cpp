// Masked blend rows, AVX: eight pixels a step in 256-bit vectors, multiply and add rounded apart.
#include <immintrin.h>

#include "tinctor/kernels/masked_blend.h"

namespace Tinctor {
namespace {

// Product and sum each round, so the last bit can differ from a fused form; the dispatch table
// therefore marks these rows as not fused.
inline __m256 MulAdd(__m256 a, __m256 b, __m256 c) { return _mm256_add_ps(c, _mm256_mul_ps(a, b)); }

#include "maskedblend_row8.inl"

}  // namespace

// Rows without a mask pass nullptr for it, which pairs with a second template argument of 0.
void MaskedBlendRow_Plain_AVX(float* d, const float* o, std::uint32_t n, const void* p) { Row8<0, 0>(d, o, nullptr, n, p); }
void MaskedBlendRow_PlainMask_AVX(float* d, const float* o, const float* m, std::uint32_t n, const void* p) { Row8<0, 1>(d, o, m, n, p); }
void MaskedBlendRow_PlainInvertedMask_AVX(float* d, const float* o, const float* m, std::uint32_t n, const void* p) { Row8<0, 2>(d, o, m, n, p); }
void MaskedBlendRow_Alpha_AVX(float* d, const float* o, std::uint32_t n, const void* p) { Row8<1, 0>(d, o, nullptr, n, p); }
void MaskedBlendRow_InverseAlpha_AVX(float* d, const float* o, std::uint32_t n, const void* p) { Row8<2, 0>(d, o, nullptr, n, p); }

// Stores nothing in the area: it only zeroes the upper halves of the ymm registers, so no 256-bit
// value may be live across the call.
void SaveXmmRegisters_AVX(void*) { _mm256_zeroupper(); }
void RestoreXmmRegisters_AVX(const void*) { _mm256_zeroupper(); }
void ClearUpperYmm() { _mm256_zeroupper(); }

}  // namespace Tinctor
