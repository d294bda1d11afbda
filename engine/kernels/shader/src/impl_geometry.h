// Three-component dot product (broadcast) and cross product. The members
// add the three products in different orders.
#pragma once

#include "impl_common.h"

namespace Tinctor {
namespace {

enum DotOrder { kDotShuffle, kDotHadd, kDotInstruction };

// One pixel: p = a * b; the sum written to all four lanes.
template <int Order>
inline __m128 Dot3Pixel(__m128 a, __m128 b) {
  const __m128 p = _mm_mul_ps(a, b);
  if constexpr (Order == kDotShuffle) {  // (x + z) + y
    __m128 t = _mm_add_ss(p, _mm_movehl_ps(p, p));
    t = _mm_add_ss(t, _mm_shuffle_ps(p, p, 1));
    return _mm_shuffle_ps(t, t, 0);
  } else if constexpr (Order == kDotHadd) {  // (0 + x) + (y + z)
    const __m128 s = _mm_castsi128_ps(_mm_slli_si128(_mm_castps_si128(p), 4));
    const __m128 h = _mm_hadd_ps(s, s);
    return _mm_hadd_ps(h, h);
  } else {  // (x + y) + (z + 0)
    return _mm_dp_ps(a, b, 0x7F);
  }
}

template <class B, int Order>
inline void OpDot3Impl(float* d, const float* a, const float* b) {
  if constexpr (B::W == 8) {
    for (int j = 0; j < 4; ++j) B::St(d + 8 * j, _mm256_dp_ps(B::Ld(a + 8 * j), B::Ld(b + 8 * j), 0x7F));
  } else {
    for (int k = 0; k < 8; ++k) B::St(d + 4 * k, Dot3Pixel<Order>(B::Ld(a + 4 * k), B::Ld(b + 4 * k)));
  }
}

// p = (a.y, a.z, a.x, a.x) * (b.z, b.x, b.y, b.x), q = (a.z, a.x, a.y, a.x) *
// (b.y, b.z, b.x, b.x), d = p - q: w is a.x * b.x - a.x * b.x.
SHADER_OPF(OpCross) {
  constexpr int kYzxx = _MM_SHUFFLE(0, 0, 2, 1), kZxyx = _MM_SHUFFLE(0, 1, 0, 2);
  if constexpr (B::W == 8) {
    for (int j = 0; j < 4; ++j) {
      const __m256 x = B::Ld(a + 8 * j), y = B::Ld(b + 8 * j);
      const __m256 p = _mm256_mul_ps(_mm256_permute_ps(x, kYzxx), _mm256_permute_ps(y, kZxyx));
      const __m256 q = _mm256_mul_ps(_mm256_permute_ps(x, kZxyx), _mm256_permute_ps(y, kYzxx));
      B::St(d + 8 * j, _mm256_sub_ps(p, q));
    }
  } else {
    for (int k = 0; k < 8; ++k) {
      const __m128 x = B::Ld(a + 4 * k), y = B::Ld(b + 4 * k);
      const __m128 p = _mm_mul_ps(_mm_shuffle_ps(x, x, kYzxx), _mm_shuffle_ps(y, y, kZxyx));
      const __m128 q = _mm_mul_ps(_mm_shuffle_ps(x, x, kZxyx), _mm_shuffle_ps(y, y, kYzxx));
      B::St(d + 4 * k, _mm_sub_ps(p, q));
    }
  }
}

}  // namespace
}  // namespace Tinctor
