// 256-bit operations for the shader variants: two pixels per vector, four
// vectors a register. Included only by variant files (internal linkage).
#pragma once

#include <x86intrin.h>

#include <cstdint>

#include "levels.h"

namespace Tinctor {
namespace {

// Wraps the AVX intrinsics behind largely the same static names as B128, so one Op template can be
// built for either width. Fuse decides how Mad computes, and through kFused also which formula
// Rules::Lerp takes. Avx2 decides whether the integer shifts in ExponentOf and Pow2Int run on the
// whole register or on two 128-bit halves. Nothing here holds state, and the views in
// impl_common.h step through memory by W.
template <int Fuse, bool Avx2 = false>
struct B256 {
  using V = __m256;
  using I = __m256i;
  static constexpr int W = 8;
  static constexpr int kLevel = kLevelSSE41;
  static constexpr bool kRoundFloor = true;
  static constexpr bool kFused = Fuse != kFuseNone;

  // Ld, St and StI need 32-byte alignment and fault without it; LdU takes any address.
  static V Ld(const float* p) { return _mm256_load_ps(p); }
  static V LdU(const float* p) { return _mm256_loadu_ps(p); }
  static void St(float* p, V v) { _mm256_store_ps(p, v); }
  static V Set1(float f) { return _mm256_set1_ps(f); }
  static V Zero() { return _mm256_setzero_ps(); }
  static V Add(V a, V b) { return _mm256_add_ps(a, b); }
  static V Sub(V a, V b) { return _mm256_sub_ps(a, b); }
  static V Mul(V a, V b) { return _mm256_mul_ps(a, b); }
  static V Div(V a, V b) { return _mm256_div_ps(a, b); }
  static V Sqrt(V a) { return _mm256_sqrt_ps(a); }
  // Max and Min return b when either input is NaN, so operand order matters: Rules::Sat calls
  // Max(a, 0) first and turns NaN into 0.
  static V Max(V a, V b) { return _mm256_max_ps(a, b); }
  static V Min(V a, V b) { return _mm256_min_ps(a, b); }
  static V And(V a, V b) { return _mm256_and_ps(a, b); }
  static V AndNot(V m, V b) { return _mm256_andnot_ps(m, b); }
  static V Or(V a, V b) { return _mm256_or_ps(a, b); }
  static V Xor(V a, V b) { return _mm256_xor_ps(a, b); }
  static V CmpLt(V a, V b) { return _mm256_cmp_ps(a, b, _CMP_LT_OS); }
  // The negated compares are true for NaN, the plain ones false; Rules::Sge and SelectNonNegative
  // depend on that.
  static V CmpNlt(V a, V b) { return _mm256_cmp_ps(a, b, _CMP_NLT_US); }
  static V CmpNle(V a, V b) { return _mm256_cmp_ps(a, b, _CMP_NLE_US); }
  static V CmpGt(V a, V b) { return _mm256_cmp_ps(a, b, _CMP_GT_OS); }
  static V CmpLe(V a, V b) { return _mm256_cmp_ps(a, b, _CMP_LE_OS); }
  static V Rcp(V a) { return _mm256_rcp_ps(a); }
  static V Bits(std::uint32_t u) { return _mm256_castsi256_ps(_mm256_set1_epi32(static_cast<int>(u))); }
  // m is a compare's all-ones or all-zeros words: a bitwise select (a blend
  // the compiler may turn into per-word branches).
  static V Select(V m, V t, V f) { return _mm256_or_ps(_mm256_and_ps(m, t), _mm256_andnot_ps(m, f)); }
  static V Floor(V a) { return _mm256_round_ps(a, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC); }
  static V Trunc(V a) { return _mm256_round_ps(a, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC); }
  // The fused forms round once and the last one twice, so low bits can differ between sets.
  static V Mad(V a, V b, V c) {
    if constexpr (Fuse == kFuseFMA3) return _mm256_fmadd_ps(a, b, c);
    else if constexpr (Fuse == kFuseFMA4) return _mm256_macc_ps(a, b, c);
    else return _mm256_add_ps(_mm256_mul_ps(a, b), c);
  }
  static I Cvtt(V a) { return _mm256_cvttps_epi32(a); }
  static void StI(std::int32_t* p, I v) { _mm256_store_si256(reinterpret_cast<I*>(p), v); }

  static V GatherC(const float* p) {
    return _mm256_set_ps(p[28], p[24], p[20], p[16], p[12], p[8], p[4], p[0]);
  }
  // Writes every fourth float only, leaving the pixels' other components untouched.
  static void ScatterC(float* p, V v) {
    alignas(32) float t[8];
    _mm256_store_ps(t, v);
    for (int k = 0; k < 8; ++k) p[4 * k] = t[k];
  }
  static V ExponentOf(V v) {
    if constexpr (Avx2) {
      return _mm256_sub_ps(_mm256_cvtepi32_ps(_mm256_srli_epi32(_mm256_castps_si256(v), 23)),
                           _mm256_set1_ps(127.0f));
    } else {
      // AVX alone has no 256-bit integer shift, hence the halves. For 8.0f the bits 0x41000000
      // shift down to 130, giving 3.0; a set sign bit would add 256.
      const __m256i b = _mm256_castps_si256(v);
      const __m128i lo = _mm_srli_epi32(_mm256_castsi256_si128(b), 23);
      const __m128i hi = _mm_srli_epi32(_mm256_extractf128_si256(b, 1), 23);
      return _mm256_sub_ps(_mm256_cvtepi32_ps(_mm256_set_m128i(hi, lo)), _mm256_set1_ps(127.0f));
    }
  }
  // Builds the exponent field directly: n = 3 gives 130 << 23, which is 8.0f. n must be integral
  // and within [-127, 127], or the field spills or rounds.
  static V Pow2Int(V n) {
    const __m256i e = _mm256_cvtps_epi32(_mm256_add_ps(n, _mm256_set1_ps(127.0f)));
    if constexpr (Avx2) {
      return _mm256_castsi256_ps(_mm256_slli_epi32(e, 23));
    } else {
      const __m128i lo = _mm_slli_epi32(_mm256_castsi256_si128(e), 23);
      const __m128i hi = _mm_slli_epi32(_mm256_extractf128_si256(e, 1), 23);
      return _mm256_castsi256_ps(_mm256_set_m128i(hi, lo));
    }
  }
  // Two pixels' 16-byte values as one vector (pixel 2j low, 2j+1 high).
  static V Pair(const float* lo, const float* hi) {
    return _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(lo)), _mm_loadu_ps(hi), 1);
  }
  // Each value fills one pixel's four lanes: (1, 2) becomes 1 1 1 1 2 2 2 2.
  static V PairBroadcast(float lo, float hi) {
    return _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_set1_ps(lo)), _mm_set1_ps(hi), 1);
  }
};

}  // namespace
}  // namespace Tinctor
