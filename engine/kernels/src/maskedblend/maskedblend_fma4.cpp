// Masked blend rows, FMA4: the blend as one fused multiply-add; compiled with -mfma4, chosen only
// when "FMA4" is present.
#include <x86intrin.h>

#include "tinctor/kernels/masked_blend.h"

namespace Tinctor {
namespace {

inline __m128 MulAdd(__m128 a, __m128 b, __m128 c) { return _mm_macc_ps(a, b, c); }
inline __m128 KeepAlpha(__m128 blended, __m128 d) { return _mm_blend_ps(blended, d, 8); }

#include "maskedblend_row4.inl"

}  // namespace

void MaskedBlendRow_AlphaMask_FMA4(float* d, const float* o, const float* m, std::uint32_t n, const void* p) { Row4<1, 1>(d, o, m, n, p); }
void MaskedBlendRow_InverseAlphaMask_FMA4(float* d, const float* o, const float* m, std::uint32_t n, const void* p) { Row4<2, 1>(d, o, m, n, p); }
void MaskedBlendRow_AlphaInvertedMask_FMA4(float* d, const float* o, const float* m, std::uint32_t n, const void* p) { Row4<1, 2>(d, o, m, n, p); }
void MaskedBlendRow_InverseAlphaInvertedMask_FMA4(float* d, const float* o, const float* m, std::uint32_t n, const void* p) { Row4<2, 2>(d, o, m, n, p); }

}  // namespace Tinctor
