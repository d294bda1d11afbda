// Dot products into one component, and the component mix.
#pragma once

#include "impl_geometry.h"

namespace Tinctor {
namespace {

enum DotKind { kDot3, kDot4, kDotH };

// The pixels' sums in the member's order, one pixel a lane, from the
// transposed operands (x, y, z, w of four pixels each). The order is the one
// the member's instructions would give (shuffles, horizontal adds, or the
// dot-product instruction with +0.0 in its unused lane), so the results are
// the same bits; vertical arithmetic avoids the dot-product instruction's
// slow microcode and the per-pixel horizontal steps.
// Each pixel's four products are rounded one by one, whatever the order of
// the sums, so the products are formed per pixel and then transposed: one
// pixel a lane, the sums vertical in the member's order (the dot-product
// instruction's has +0.0 in its unused lane). The same bits as the
// member's instructions would give, without their slow microcode or the
// per-pixel horizontal steps. Written out without arrays or loops: arrays
// of vectors go through the stack and loops over them are re-rolled.
template <class V, int Kind, int Order, class Ops>
inline V DotLanes(V px, V py, V pz, V pw) {
  if constexpr (Kind == kDot4) {
    return Ops::Add(Ops::Add(px, py), Ops::Add(pz, pw));
  } else if constexpr (Kind == kDot3) {
    if constexpr (Order == kDotInstruction) return Ops::Add(Ops::Add(px, py), Ops::Add(pz, Ops::Zero()));
    else if constexpr (Order == kDotHadd) return Ops::Add(px, Ops::Add(py, pz));
    else return Ops::Add(py, Ops::Add(pz, px));
  } else {  // pw = 1.0 * b.w, which is b.w
    if constexpr (Order == kDotInstruction) return Ops::Add(Ops::Add(px, py), Ops::Add(pz, pw));
    else if constexpr (Order == kDotHadd) return Ops::Add(Ops::Add(pw, px), Ops::Add(py, pz));
    else return Ops::Add(Ops::Add(py, Ops::Add(pz, px)), pw);
  }
}

struct DotOps128 {
  static __m128 Add(__m128 a, __m128 b) { return _mm_add_ps(a, b); }
  static __m128 Zero() { return _mm_setzero_ps(); }
};

// a with its w replaced by 1.0 (the homogeneous dot product).
inline __m128 WithUnitW(__m128 a) {
  const __m128 xyz = _mm_castsi128_ps(_mm_setr_epi32(-1, -1, -1, 0));
  return _mm_or_ps(_mm_and_ps(a, xyz), _mm_setr_ps(0.0f, 0.0f, 0.0f, 1.0f));
}

template <int Kind>
inline __m128 Product(const float* a, const float* b) {
  const __m128 av = _mm_load_ps(a);
  return _mm_mul_ps(Kind == kDotH ? WithUnitW(av) : av, _mm_load_ps(b));
}

// Four pixels; the sums into the addressed component of each.
template <int Kind, int Order>
inline void DotFour(float* d, const float* a, const float* b) {
  __m128 p0 = Product<Kind>(a, b), p1 = Product<Kind>(a + 4, b + 4);
  __m128 p2 = Product<Kind>(a + 8, b + 8), p3 = Product<Kind>(a + 12, b + 12);
  _MM_TRANSPOSE4_PS(p0, p1, p2, p3);
  const __m128 r = DotLanes<__m128, Kind, Order, DotOps128>(p0, p1, p2, p3);
  _mm_store_ss(d, r);
  _mm_store_ss(d + 4, _mm_shuffle_ps(r, r, 1));
  _mm_store_ss(d + 8, _mm_movehl_ps(r, r));
  _mm_store_ss(d + 12, _mm_shuffle_ps(r, r, 3));
}

#ifdef __AVX__
struct DotOps256 {
  static __m256 Add(__m256 a, __m256 b) { return _mm256_add_ps(a, b); }
  static __m256 Zero() { return _mm256_setzero_ps(); }
};

template <int Kind>
inline __m256 Product8(const float* a, const float* b) {
  __m256 av = _mm256_load_ps(a);
  if constexpr (Kind == kDotH) av = _mm256_blend_ps(av, _mm256_set1_ps(1.0f), 0x88);
  return _mm256_mul_ps(av, _mm256_load_ps(b));
}

// Eight pixels, two a register: transposed within the 128-bit lanes, the
// low lanes hold pixels 0, 2, 4, 6 and the high lanes 1, 3, 5, 7.
template <int Kind, int Order>
inline void DotEight(float* d, const float* a, const float* b) {
  const __m256 v0 = Product8<Kind>(a, b), v1 = Product8<Kind>(a + 8, b + 8);
  const __m256 v2 = Product8<Kind>(a + 16, b + 16), v3 = Product8<Kind>(a + 24, b + 24);
  const __m256 t0 = _mm256_unpacklo_ps(v0, v1), t1 = _mm256_unpackhi_ps(v0, v1);
  const __m256 t2 = _mm256_unpacklo_ps(v2, v3), t3 = _mm256_unpackhi_ps(v2, v3);
  const __m256 r = DotLanes<__m256, Kind, Order, DotOps256>(
      _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(1, 0, 1, 0)), _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(3, 2, 3, 2)),
      _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(1, 0, 1, 0)), _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(3, 2, 3, 2)));
  const __m128 lo = _mm256_castps256_ps128(r), hi = _mm256_extractf128_ps(r, 1);
  _mm_store_ss(d, lo);
  _mm_store_ss(d + 4, hi);
  _mm_store_ss(d + 8, _mm_shuffle_ps(lo, lo, 1));
  _mm_store_ss(d + 12, _mm_shuffle_ps(hi, hi, 1));
  _mm_store_ss(d + 16, _mm_movehl_ps(lo, lo));
  _mm_store_ss(d + 20, _mm_movehl_ps(hi, hi));
  _mm_store_ss(d + 24, _mm_shuffle_ps(lo, lo, 3));
  _mm_store_ss(d + 28, _mm_shuffle_ps(hi, hi, 3));
}
#endif

// All inputs of a group are read before its components are written, and no
// pixel's component lies in another pixel's inputs, so dst may share a
// register with a or b.
template <class B, int Kind, int Order>
inline void OpDotComponentImpl(float* d, const float* a, const float* b) {
  if constexpr (B::W == 8) {
    DotEight<Kind, Order>(d, a, b);
  } else {
    DotFour<Kind, Order>(d, a, b);
    DotFour<Kind, Order>(d + 16, a + 16, b + 16);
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
