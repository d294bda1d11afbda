// Masked blend rows, SSE2: alpha kept by masks, multiply and add rounded apart.
#include <emmintrin.h>

#include "tinctor/kernels/masked_blend.h"

namespace Tinctor {
namespace {

// Two roundings, as in the unfused reference, so the dispatcher can finish these rows with it.
inline __m128 MulAdd(__m128 a, __m128 b, __m128 c) { return _mm_add_ps(c, _mm_mul_ps(a, b)); }
// Selects lanes with AND, ANDNOT and OR because the SSE4.1 blend instruction is not part of SSE2.
inline __m128 KeepAlpha(__m128 blended, __m128 d) {
  // Set bits mark the lane taken from d. The arguments run from lane 0 up, so the -1 falls on lane
  // 3, the alpha.
  const __m128 w = _mm_castsi128_ps(_mm_setr_epi32(0, 0, 0, -1));
  return _mm_or_ps(_mm_andnot_ps(w, blended), _mm_and_ps(w, d));
}

#include "maskedblend_row4.inl"

}  // namespace

// This file covers all nine families. Their rows need no feature bit in the dispatch table and
// stand last there, so each selection has something to end on.
void MaskedBlendRow_Plain_SSE2(float* d, const float* o, std::uint32_t n, const void* p) { Row4<0, 0>(d, o, nullptr, n, p); }
void MaskedBlendRow_PlainMask_SSE2(float* d, const float* o, const float* m, std::uint32_t n, const void* p) { Row4<0, 1>(d, o, m, n, p); }
void MaskedBlendRow_PlainInvertedMask_SSE2(float* d, const float* o, const float* m, std::uint32_t n, const void* p) { Row4<0, 2>(d, o, m, n, p); }
void MaskedBlendRow_Alpha_SSE2(float* d, const float* o, std::uint32_t n, const void* p) { Row4<1, 0>(d, o, nullptr, n, p); }
void MaskedBlendRow_InverseAlpha_SSE2(float* d, const float* o, std::uint32_t n, const void* p) { Row4<2, 0>(d, o, nullptr, n, p); }
void MaskedBlendRow_AlphaMask_SSE2(float* d, const float* o, const float* m, std::uint32_t n, const void* p) { Row4<1, 1>(d, o, m, n, p); }
void MaskedBlendRow_InverseAlphaMask_SSE2(float* d, const float* o, const float* m, std::uint32_t n, const void* p) { Row4<2, 1>(d, o, m, n, p); }
void MaskedBlendRow_AlphaInvertedMask_SSE2(float* d, const float* o, const float* m, std::uint32_t n, const void* p) { Row4<1, 2>(d, o, m, n, p); }
void MaskedBlendRow_InverseAlphaInvertedMask_SSE2(float* d, const float* o, const float* m, std::uint32_t n, const void* p) { Row4<2, 2>(d, o, m, n, p); }

}  // namespace Tinctor
