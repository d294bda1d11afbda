// Masked blend rows, FMA3 (AVX encoding): the blend as one fused multiply-add.
#include <immintrin.h>

#include "tinctor/kernels/masked_blend.h"

namespace Tinctor {
namespace {

// One rounding for product and sum, matched by the fused flag on these rows in the dispatch table.
inline __m128 MulAdd(__m128 a, __m128 b, __m128 c) { return _mm_fmadd_ps(a, b, c); }
// Immediate 8 has only bit 3 set, so lane 3, the alpha, comes from d and the three colour lanes
// from the blended result.
inline __m128 KeepAlpha(__m128 blended, __m128 d) { return _mm_blend_ps(blended, d, 8); }

#include "maskedblend_row4.inl"

}  // namespace

// Only the families that weight by both alpha and a mask are built here; the dispatcher has no
// 256-bit rows for them.
void MaskedBlendRow_AlphaMask_FMA3(float* d, const float* o, const float* m, std::uint32_t n, const void* p) { Row4<1, 1>(d, o, m, n, p); }
void MaskedBlendRow_InverseAlphaMask_FMA3(float* d, const float* o, const float* m, std::uint32_t n, const void* p) { Row4<2, 1>(d, o, m, n, p); }
void MaskedBlendRow_AlphaInvertedMask_FMA3(float* d, const float* o, const float* m, std::uint32_t n, const void* p) { Row4<1, 2>(d, o, m, n, p); }
void MaskedBlendRow_InverseAlphaInvertedMask_FMA3(float* d, const float* o, const float* m, std::uint32_t n, const void* p) { Row4<2, 2>(d, o, m, n, p); }

}  // namespace Tinctor
