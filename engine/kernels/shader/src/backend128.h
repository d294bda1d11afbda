// 128-bit operations for the shader variants: one pixel per vector, eight
// vectors a register. Included only by variant files; everything has internal
// linkage so copies built for different instruction sets never merge.
#pragma once

#include <x86intrin.h>

#include <cstdint>

#include "levels.h"

namespace Tinctor {
namespace {

// Level: the newest instructions the member may use.
template <int Level>
struct B128 {
  using V = __m128;
  using I = __m128i;
  static constexpr int W = 4;
  static constexpr int kLevel = Level;
  static constexpr bool kRoundFloor = Level >= kLevelSSE41;
  static constexpr bool kFused = false;

  static V Ld(const float* p) { return _mm_load_ps(p); }
  static V LdU(const float* p) { return _mm_loadu_ps(p); }
  static void St(float* p, V v) { _mm_store_ps(p, v); }
  static V Set1(float f) { return _mm_set1_ps(f); }
  static V Zero() { return _mm_setzero_ps(); }
  static V Add(V a, V b) { return _mm_add_ps(a, b); }
  static V Sub(V a, V b) { return _mm_sub_ps(a, b); }
  static V Mul(V a, V b) { return _mm_mul_ps(a, b); }
  static V Div(V a, V b) { return _mm_div_ps(a, b); }
  static V Sqrt(V a) { return _mm_sqrt_ps(a); }
  static V Max(V a, V b) { return _mm_max_ps(a, b); }  // b unless a > b
  static V Min(V a, V b) { return _mm_min_ps(a, b); }  // b unless a < b
  static V And(V a, V b) { return _mm_and_ps(a, b); }
  static V AndNot(V m, V b) { return _mm_andnot_ps(m, b); }
  static V Or(V a, V b) { return _mm_or_ps(a, b); }
  static V Xor(V a, V b) { return _mm_xor_ps(a, b); }
  static V CmpLt(V a, V b) { return _mm_cmplt_ps(a, b); }
  static V CmpNlt(V a, V b) { return _mm_cmpnlt_ps(a, b); }
  static V CmpNle(V a, V b) { return _mm_cmpnle_ps(a, b); }
  static V CmpGt(V a, V b) { return _mm_cmpgt_ps(a, b); }
  static V CmpLe(V a, V b) { return _mm_cmple_ps(a, b); }
  static V Rcp(V a) { return _mm_rcp_ps(a); }
  static V Bits(std::uint32_t u) { return _mm_castsi128_ps(_mm_set1_epi32(static_cast<int>(u))); }
  static V Select(V m, V t, V f) {
    if constexpr (Level >= kLevelSSE41) return _mm_blendv_ps(f, t, m);
    else return _mm_or_ps(_mm_and_ps(m, t), _mm_andnot_ps(m, f));
  }
  static V Floor(V a) {
    if constexpr (kRoundFloor) return _mm_round_ps(a, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
    else return _mm_cvtepi32_ps(_mm_cvtps_epi32(a));  // the run rounds toward minus infinity
  }
  static V Trunc(V a) {  // integral value of a truncation whose result fits an int32
    if constexpr (kRoundFloor) return _mm_round_ps(a, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
    else return _mm_cvtepi32_ps(_mm_cvttps_epi32(a));
  }
  static V Mad(V a, V b, V c) { return _mm_add_ps(_mm_mul_ps(a, b), c); }
  static I Cvtt(V a) { return _mm_cvttps_epi32(a); }
  static void StI(std::int32_t* p, I v) { _mm_store_si128(reinterpret_cast<I*>(p), v); }

  // W values at stride 4 floats.
  static V GatherC(const float* p) { return _mm_set_ps(p[12], p[8], p[4], p[0]); }
  static void ScatterC(float* p, V v) {
    if constexpr (Level >= kLevelSSE41) {
      p[0] = _mm_cvtss_f32(v);
      *reinterpret_cast<int*>(p + 4) = _mm_extract_ps(v, 1);
      *reinterpret_cast<int*>(p + 8) = _mm_extract_ps(v, 2);
      *reinterpret_cast<int*>(p + 12) = _mm_extract_ps(v, 3);
    } else {
      _mm_store_ss(p, v);
      _mm_store_ss(p + 4, _mm_shuffle_ps(v, v, 1));
      _mm_store_ss(p + 8, _mm_movehl_ps(v, v));
      _mm_store_ss(p + 12, _mm_shuffle_ps(v, v, 3));
    }
  }
  // float((bits >> 23) - 127)
  static V ExponentOf(V v) {
    return _mm_sub_ps(_mm_cvtepi32_ps(_mm_srli_epi32(_mm_castps_si128(v), 23)), _mm_set1_ps(127.0f));
  }
  // 2^n for an integral n in [-127, 127] (0.0 for -127)
  static V Pow2Int(V n) {
    return _mm_castsi128_ps(_mm_slli_epi32(_mm_cvtps_epi32(_mm_add_ps(n, _mm_set1_ps(127.0f))), 23));
  }
  // Per pixel of one vector: (ix, iy) of lanes 0 and 1.
  static void Xy(I v, std::int32_t& x, std::int32_t& y) {
    if constexpr (Level >= kLevelSSE41) {
      x = _mm_cvtsi128_si32(v);
      y = _mm_extract_epi32(v, 1);
    } else if constexpr (Level >= kLevelSSE3) {
      x = _mm_cvtsi128_si32(v);
      y = _mm_cvtsi128_si32(_mm_castps_si128(_mm_movehdup_ps(_mm_castsi128_ps(v))));
    } else {
      x = _mm_cvtsi128_si32(v);
      y = _mm_cvtsi128_si32(_mm_shuffle_epi32(v, 1));
    }
  }
};

}  // namespace
}  // namespace Tinctor
