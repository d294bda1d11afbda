// The built-in op levels as the compiled kernels see them: one vector
// wrapper per level, each member the instruction that level's op members
// use (multiply-adds fused only where that level's Mad fuses, the same
// reciprocal estimate, truncation and compares), so a kernel written over
// a wrapper leaves the bits the level's op table leaves. Each wrapper
// exists only in units built with its level's flags (and no contraction);
// internal linkage keeps the levels' copies apart. The op table's own
// backends stay private to the kernels library, so these repeat the members
// the kernels use: a compiled kernel must use the same instructions.
#pragma once

#include <immintrin.h>

#include <cstdint>

namespace Tinctor::compiled {
namespace {

#if defined(__SSE4_1__)
// SSE2 to SSE4.1: one pixel a vector, separate multiply and add, truncation
// by conversion (the SSE2 members these kernels mirror).
struct Sse41 {
  using V = __m128;
  using VI = __m128i;
  static constexpr int W = 4;  // floats a vector
  static constexpr int P = 1;  // pixels a vector
  static constexpr int N = 8;  // vectors a block of eight pixels
  static constexpr bool kFused = false;
  static V Ld(const float* p) { return _mm_load_ps(p); }
  static V LdU(const float* p) { return _mm_loadu_ps(p); }
  static void St(float* p, V v) { _mm_store_ps(p, v); }
  static void StI(std::int32_t* p, VI v) { _mm_store_si128(reinterpret_cast<__m128i*>(p), v); }
  // The pixels t[0 .. P - 1] point at.
  static V Texels(const float* const* t) { return _mm_loadu_ps(t[0]); }
  template <int C>
  // pshufd: a copy and a shuffle in one instruction.
  static V Splat(V v) { return _mm_castsi128_ps(_mm_shuffle_epi32(_mm_castps_si128(v), C * 0x55)); }
  static V TakeW(V v, V s) { return _mm_blend_ps(v, s, 8); }
  static V UnpackLo(V a, V b) { return _mm_unpacklo_ps(a, b); }
  static V UnpackHi(V a, V b) { return _mm_unpackhi_ps(a, b); }
  template <int M>
  static V Shuffle(V a, V b) { return _mm_shuffle_ps(a, b, M); }
  static V Set1(float f) { return _mm_set1_ps(f); }
  static V Zero() { return _mm_setzero_ps(); }
  static V Bits(std::uint32_t u) { return _mm_castsi128_ps(_mm_set1_epi32(static_cast<int>(u))); }
  static V Add(V a, V b) { return _mm_add_ps(a, b); }
  static V Sub(V a, V b) { return _mm_sub_ps(a, b); }
  static V Mul(V a, V b) { return _mm_mul_ps(a, b); }
  static V Mad(V a, V b, V c) { return _mm_add_ps(_mm_mul_ps(a, b), c); }
  static V Max(V a, V b) { return _mm_max_ps(a, b); }
  static V Min(V a, V b) { return _mm_min_ps(a, b); }
  static V And(V a, V b) { return _mm_and_ps(a, b); }
  static V AndNot(V m, V b) { return _mm_andnot_ps(m, b); }
  static V Or(V a, V b) { return _mm_or_ps(a, b); }
  static V Rcp(V a) { return _mm_rcp_ps(a); }
  static V CmpLt(V a, V b) { return _mm_cmplt_ps(a, b); }
  static V CmpLe(V a, V b) { return _mm_cmple_ps(a, b); }
  static V CmpGt(V a, V b) { return _mm_cmpgt_ps(a, b); }
  static V CmpNle(V a, V b) { return _mm_cmpnle_ps(a, b); }
  static bool AllSet(V m) { return _mm_movemask_ps(m) == 0xF; }
  // t where m is set, f elsewhere.
  static V Select(V m, V t, V f) { return _mm_or_ps(_mm_and_ps(m, t), _mm_andnot_ps(m, f)); }
  static V Trunc(V a) { return _mm_cvtepi32_ps(_mm_cvttps_epi32(a)); }
  static VI TruncToInt(V a) { return _mm_cvttps_epi32(a); }
  static V Floor(V a) { return _mm_round_ps(a, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC); }
  static V Abs(V a) { return _mm_and_ps(a, _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF))); }
  static V Sat(V a) { return _mm_min_ps(_mm_max_ps(a, _mm_setzero_ps()), _mm_set1_ps(1.0f)); }
  static V ExponentOf(V v) {
    return _mm_sub_ps(_mm_cvtepi32_ps(_mm_srli_epi32(_mm_castps_si128(v), 23)), _mm_set1_ps(127.0f));
  }
  static V Pow2Int(V n) {
    return _mm_castsi128_ps(_mm_slli_epi32(_mm_cvtps_epi32(_mm_add_ps(n, _mm_set1_ps(127.0f))), 23));
  }
};
#endif

#if defined(__AVX2__) && defined(__FMA__)
// AVX, AVX2 and FMA3: two pixels a vector, multiply-adds fused.
struct Avx2 {
  using V = __m256;
  using VI = __m256i;
  static constexpr int W = 8;
  static constexpr int P = 2;
  static constexpr int N = 4;
  static constexpr bool kFused = true;
  static V Ld(const float* p) { return _mm256_load_ps(p); }
  static V LdU(const float* p) { return _mm256_loadu_ps(p); }
  static void St(float* p, V v) { _mm256_store_ps(p, v); }
  static void StI(std::int32_t* p, VI v) { _mm256_store_si256(reinterpret_cast<__m256i*>(p), v); }
  static V Texels(const float* const* t) {
    return _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(t[0])), _mm_loadu_ps(t[1]), 1);
  }
  template <int C>
  static V Splat(V v) { return _mm256_permute_ps(v, C * 0x55); }
  static V TakeW(V v, V s) { return _mm256_blend_ps(v, s, 0x88); }
  static V UnpackLo(V a, V b) { return _mm256_unpacklo_ps(a, b); }
  static V UnpackHi(V a, V b) { return _mm256_unpackhi_ps(a, b); }
  template <int M>
  static V Shuffle(V a, V b) { return _mm256_shuffle_ps(a, b, M); }
  static V Set1(float f) { return _mm256_set1_ps(f); }
  static V Zero() { return _mm256_setzero_ps(); }
  static V Bits(std::uint32_t u) { return _mm256_castsi256_ps(_mm256_set1_epi32(static_cast<int>(u))); }
  static V Add(V a, V b) { return _mm256_add_ps(a, b); }
  static V Sub(V a, V b) { return _mm256_sub_ps(a, b); }
  static V Mul(V a, V b) { return _mm256_mul_ps(a, b); }
  static V Mad(V a, V b, V c) { return _mm256_fmadd_ps(a, b, c); }
  static V Max(V a, V b) { return _mm256_max_ps(a, b); }
  static V Min(V a, V b) { return _mm256_min_ps(a, b); }
  static V And(V a, V b) { return _mm256_and_ps(a, b); }
  static V AndNot(V m, V b) { return _mm256_andnot_ps(m, b); }
  static V Or(V a, V b) { return _mm256_or_ps(a, b); }
  static V Rcp(V a) { return _mm256_rcp_ps(a); }
  static V CmpLt(V a, V b) { return _mm256_cmp_ps(a, b, _CMP_LT_OS); }
  static V CmpLe(V a, V b) { return _mm256_cmp_ps(a, b, _CMP_LE_OS); }
  static V CmpGt(V a, V b) { return _mm256_cmp_ps(a, b, _CMP_GT_OS); }
  static V CmpNle(V a, V b) { return _mm256_cmp_ps(a, b, _CMP_NLE_US); }
  static bool AllSet(V m) { return _mm256_movemask_ps(m) == 0xFF; }
  static V Select(V m, V t, V f) { return _mm256_or_ps(_mm256_and_ps(m, t), _mm256_andnot_ps(m, f)); }
  static V Trunc(V a) { return _mm256_round_ps(a, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC); }
  static VI TruncToInt(V a) { return _mm256_cvttps_epi32(a); }
  static V Floor(V a) { return _mm256_round_ps(a, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC); }
  static V Abs(V a) { return _mm256_and_ps(a, _mm256_castsi256_ps(_mm256_set1_epi32(0x7FFFFFFF))); }
  static V Sat(V a) { return _mm256_min_ps(_mm256_max_ps(a, _mm256_setzero_ps()), _mm256_set1_ps(1.0f)); }
  static V ExponentOf(V v) {
    return _mm256_sub_ps(_mm256_cvtepi32_ps(_mm256_srli_epi32(_mm256_castps_si256(v), 23)), _mm256_set1_ps(127.0f));
  }
  static V Pow2Int(V n) {
    return _mm256_castsi256_ps(_mm256_slli_epi32(_mm256_cvtps_epi32(_mm256_add_ps(n, _mm256_set1_ps(127.0f))), 23));
  }
};
#endif

// c where a >= 0 (-0 included), b where a < 0 or NaN: the select op.
template <class B>
[[gnu::always_inline]] inline typename B::V SelectNonNegative(typename B::V a, typename B::V b, typename B::V c) {
  return B::Select(B::CmpNle(B::Zero(), a), b, c);
}

// Four vectors of pixels <-> their x, y, z and w planes, each 128-bit lane
// on its own; the same shuffles undo it.
template <class B>
[[gnu::always_inline]] inline void Transpose4(typename B::V& a, typename B::V& b, typename B::V& c,
                                              typename B::V& d) {
  const typename B::V t0 = B::UnpackLo(a, b), t1 = B::UnpackLo(c, d), t2 = B::UnpackHi(a, b),
                      t3 = B::UnpackHi(c, d);
  a = B::template Shuffle<0x44>(t0, t1);
  b = B::template Shuffle<0xEE>(t0, t1);
  c = B::template Shuffle<0x44>(t2, t3);
  d = B::template Shuffle<0xEE>(t2, t3);
}

// Eight floats, one lane a pixel, in as many of level B's vectors as they
// fill: for kernels whose registers hold one value in all four components.
template <class B>
struct Lanes8 {
  static constexpr int K = 8 / B::W;
  using Part = typename B::V;
  using V = Lanes8;  // so the helpers over a wrapper take it too
  Part part[K];

  template <class F>
  [[gnu::always_inline]] static Lanes8 Map(F f) {
    Lanes8 r;
#pragma GCC unroll 2
    for (int k = 0; k < K; ++k) r.part[k] = f(k);
    return r;
  }
  [[gnu::always_inline]] static Lanes8 LdU(const float* p) {
    return Map([p](int k) __attribute__((always_inline)) { return B::LdU(p + k * B::W); });
  }
  [[gnu::always_inline]] static void St(float* p, Lanes8 a) {
#pragma GCC unroll 2
    for (int k = 0; k < K; ++k) B::St(p + k * B::W, a.part[k]);
  }
  [[gnu::always_inline]] static Lanes8 Set1(float f) {
    return Map([f](int) __attribute__((always_inline)) { return B::Set1(f); });
  }
  [[gnu::always_inline]] static Lanes8 Zero() {
    return Map([](int) __attribute__((always_inline)) { return B::Zero(); });
  }
  // Each op on every part, inlined: a call per op costs more than the op.
#define TINCTOR_LANES8_OP1(Op)                                              \
  [[gnu::always_inline]] static Lanes8 Op(Lanes8 a) {                       \
    return Map([&](int k) __attribute__((always_inline)) {                  \
      return B::Op(a.part[k]);                                              \
    });                                                                     \
  }
#define TINCTOR_LANES8_OP2(Op)                                              \
  [[gnu::always_inline]] static Lanes8 Op(Lanes8 a, Lanes8 b) {             \
    return Map([&](int k) __attribute__((always_inline)) {                  \
      return B::Op(a.part[k], b.part[k]);                                   \
    });                                                                     \
  }
#define TINCTOR_LANES8_OP3(Op)                                              \
  [[gnu::always_inline]] static Lanes8 Op(Lanes8 a, Lanes8 b, Lanes8 c) {   \
    return Map([&](int k) __attribute__((always_inline)) {                  \
      return B::Op(a.part[k], b.part[k], c.part[k]);                        \
    });                                                                     \
  }
  TINCTOR_LANES8_OP2(Add)
  TINCTOR_LANES8_OP2(Sub)
  TINCTOR_LANES8_OP2(Mul)
  TINCTOR_LANES8_OP3(Mad)
  TINCTOR_LANES8_OP2(Max)
  TINCTOR_LANES8_OP2(Min)
  TINCTOR_LANES8_OP2(And)
  TINCTOR_LANES8_OP2(AndNot)
  TINCTOR_LANES8_OP2(Or)
  TINCTOR_LANES8_OP2(CmpNle)
  TINCTOR_LANES8_OP3(Select)
  TINCTOR_LANES8_OP1(Floor)
  TINCTOR_LANES8_OP1(Abs)
  TINCTOR_LANES8_OP1(Sat)
#undef TINCTOR_LANES8_OP1
#undef TINCTOR_LANES8_OP2
#undef TINCTOR_LANES8_OP3
  // The texel indices of the clamped fetch: min(max(a, 0), limit), truncated.
  [[gnu::always_inline]] static void Index(Lanes8 a, Lanes8 limit, std::int32_t* out) {
#pragma GCC unroll 2
    for (int k = 0; k < K; ++k)
      B::StI(out + k * B::W, B::TruncToInt(B::Min(B::Max(a.part[k], B::Zero()), limit.part[k])));
  }
};

}  // namespace
}  // namespace Tinctor::compiled
