// The colour-space kernels compiled for the AVX2+FMA3 op set: 256-bit
// members, two pixels a vector, multiply-adds fused as the FMA3 members
// fuse them (the power's steps included).
#include "passes_colorspace_compiled.h"

namespace Tinctor {
namespace {

struct L256 {
  using V = __m256;
  static constexpr int N = 4, P = 2;
  static constexpr bool kFused = true;
  static V Ld(const float* p) { return _mm256_load_ps(p); }
  static V LdU(const float* p) { return _mm256_loadu_ps(p); }
  static void St(float* p, V v) { _mm256_store_ps(p, v); }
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
  static V Or(V a, V b) { return _mm256_or_ps(a, b); }
  static V Rcp(V a) { return _mm256_rcp_ps(a); }
  static V CmpLe(V a, V b) { return _mm256_cmp_ps(a, b, _CMP_LE_OS); }
  static V CmpGt(V a, V b) { return _mm256_cmp_ps(a, b, _CMP_GT_OS); }
  static V CmpNle(V a, V b) { return _mm256_cmp_ps(a, b, _CMP_NLE_US); }
  static V Select(V m, V t, V f) { return _mm256_or_ps(_mm256_and_ps(m, t), _mm256_andnot_ps(m, f)); }
  static V Trunc(V a) { return _mm256_round_ps(a, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC); }
  static V ExponentOf(V v) {
    return _mm256_sub_ps(_mm256_cvtepi32_ps(_mm256_srli_epi32(_mm256_castps_si256(v), 23)), _mm256_set1_ps(127.0f));
  }
  static V Pow2Int(V n) {
    return _mm256_castsi256_ps(_mm256_slli_epi32(_mm256_cvtps_epi32(_mm256_add_ps(n, _mm256_set1_ps(127.0f))), 23));
  }
};

}  // namespace

ShaderPassFn ColorSpaceCompiledAvx2() { return colorspace_compiled::ColorSpace<L256>(); }
ShaderPassFn MorvekColorSpaceCompiledAvx2(std::uint32_t kind, bool exposure, bool matrix) {
  return colorspace_compiled::Morvek<L256>(kind, exposure, matrix);
}

}  // namespace Tinctor
