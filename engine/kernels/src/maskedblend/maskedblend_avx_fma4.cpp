// Masked blend rows, AVX with FMA4: eight pixels a step, the blend fused; compiled with
// -mfma4, chosen only when "FMA4" is present.
#include <x86intrin.h>

#include "tinctor/kernels/masked_blend.h"

namespace Tinctor {
namespace {

inline __m256 MulAdd(__m256 a, __m256 b, __m256 c) { return _mm256_macc_ps(a, b, c); }

#include "maskedblend_row8.inl"

}  // namespace

void MaskedBlendRow_Plain_AVX_FMA4(float* d, const float* o, std::uint32_t n, const void* p) { Row8<0, 0>(d, o, nullptr, n, p); }
void MaskedBlendRow_PlainMask_AVX_FMA4(float* d, const float* o, const float* m, std::uint32_t n, const void* p) { Row8<0, 1>(d, o, m, n, p); }
void MaskedBlendRow_PlainInvertedMask_AVX_FMA4(float* d, const float* o, const float* m, std::uint32_t n, const void* p) { Row8<0, 2>(d, o, m, n, p); }
void MaskedBlendRow_Alpha_AVX_FMA4(float* d, const float* o, std::uint32_t n, const void* p) { Row8<1, 0>(d, o, nullptr, n, p); }
void MaskedBlendRow_InverseAlpha_AVX_FMA4(float* d, const float* o, std::uint32_t n, const void* p) { Row8<2, 0>(d, o, nullptr, n, p); }

}  // namespace Tinctor
