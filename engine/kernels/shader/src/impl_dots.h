// Dot products into one component, and the component mix.
#pragma once

#include "impl_geometry.h"

namespace Tinctor {
namespace {

enum DotKind { kDot3, kDot4, kDotH };

// Lane 0 of the result: the pixel's sum in the member's order.
template <int Kind, int Order>
inline __m128 DotPixel(__m128 a, __m128 b) {
  const __m128 p = _mm_mul_ps(a, b);
  if constexpr (Order == kDotInstruction) {
    if constexpr (Kind == kDot3) return _mm_dp_ps(a, b, 0x71);  // (x + y) + (z + 0)
    else if constexpr (Kind == kDot4) return _mm_dp_ps(a, b, 0xF1);
    else return _mm_dp_ps(_mm_blend_ps(a, _mm_set1_ps(1.0f), 8), b, 0xF1);  // (x + y) + (z + b.w)
  } else if constexpr (Kind == kDot4) {  // (x + y) + (z + w)
    if constexpr (Order == kDotHadd) {
      const __m128 h = _mm_hadd_ps(p, p);
      return _mm_hadd_ps(h, h);
    } else {
      const __m128 s = _mm_add_ps(p, _mm_shuffle_ps(p, p, _MM_SHUFFLE(2, 3, 0, 1)));
      return _mm_add_ss(s, _mm_movehl_ps(s, s));
    }
  } else if constexpr (Order == kDotHadd) {
    if constexpr (Kind == kDot3) {  // x + (y + z)
      const __m128 yz = _mm_shuffle_ps(p, p, _MM_SHUFFLE(2, 1, 2, 1));
      return _mm_add_ss(p, _mm_hadd_ps(yz, yz));
    } else {  // (b.w + x) + (y + z)
      const __m128 s = _mm_castsi128_ps(_mm_slli_si128(_mm_castps_si128(p), 4));
      const __m128 v = _mm_move_ss(s, _mm_shuffle_ps(b, b, 3));
      const __m128 h = _mm_hadd_ps(v, v);
      return _mm_hadd_ps(h, h);
    }
  } else {  // y + (z + x), then + b.w
    const __m128 zx = _mm_add_ss(_mm_movehl_ps(p, p), p);
    const __m128 s = _mm_add_ss(_mm_shuffle_ps(p, p, 1), zx);
    if constexpr (Kind == kDot3) return s;
    else return _mm_add_ss(s, _mm_shuffle_ps(b, b, 3));
  }
}

// Pixel by pixel (pairs in the 256-bit set): each pixel's inputs are read
// before its own component is written, so dst may share a register with a or b.
template <class B, int Kind, int Order>
inline void OpDotComponentImpl(float* d, const float* a, const float* b) {
  if constexpr (B::W == 8) {
    constexpr int kMask = Kind == kDot3 ? 0x71 : 0xF1;
#pragma GCC unroll 4
    for (int j = 0; j < 4; ++j) {
      __m256 x = B::Ld(a + 8 * j);
      if constexpr (Kind == kDotH) x = _mm256_blend_ps(x, _mm256_set1_ps(1.0f), 0x88);
      const __m256 s = _mm256_dp_ps(x, B::Ld(b + 8 * j), kMask);
      _mm_store_ss(d + 8 * j, _mm256_castps256_ps128(s));
      _mm_store_ss(d + 8 * j + 4, _mm256_extractf128_ps(s, 1));
    }
  } else {
#pragma GCC unroll 8
    for (int k = 0; k < 8; ++k) _mm_store_ss(d + 4 * k, DotPixel<Kind, Order>(B::Ld(a + 4 * k), B::Ld(b + 4 * k)));
  }
}

// Each component i: a.i * b + (1 - a.i) * c, b and c one value per pixel.
SHADER_OPF(OpMixComponents) {
  for (int i = 0; i < 32 / B::W; ++i) {
    typename B::V bv, cv;
    if constexpr (B::W == 8) {
      bv = B::PairBroadcast(b[8 * i], b[8 * i + 4]);
      cv = B::PairBroadcast(c[8 * i], c[8 * i + 4]);
    } else {
      bv = B::Set1(b[4 * i]);
      cv = B::Set1(c[4 * i]);
    }
    B::St(d + i * B::W, Rules<B>::Lerp(B::Ld(a + i * B::W), bv, cv));
  }
}

}  // namespace
}  // namespace Tinctor
