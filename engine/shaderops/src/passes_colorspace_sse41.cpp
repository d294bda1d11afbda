// The colour-space kernels compiled for the SSE4.1 op set: its members for
// these passes are the SSE2 ones (separate multiply and add, truncation by
// conversion) and the SSE4.1 clamped fetch, one pixel a vector.
#include "passes_colorspace_compiled.h"

namespace Tinctor {
namespace {

struct L128 {
  using V = __m128;
  static constexpr int N = 8, P = 1;
  static constexpr bool kFused = false;
  static V Ld(const float* p) { return _mm_load_ps(p); }
  static V LdU(const float* p) { return _mm_loadu_ps(p); }
  static void St(float* p, V v) { _mm_store_ps(p, v); }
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
  static V Or(V a, V b) { return _mm_or_ps(a, b); }
  static V Rcp(V a) { return _mm_rcp_ps(a); }
  static V CmpLe(V a, V b) { return _mm_cmple_ps(a, b); }
  static V CmpGt(V a, V b) { return _mm_cmpgt_ps(a, b); }
  static V CmpNle(V a, V b) { return _mm_cmpnle_ps(a, b); }
  static V Select(V m, V t, V f) { return _mm_or_ps(_mm_and_ps(m, t), _mm_andnot_ps(m, f)); }
  static V Trunc(V a) { return _mm_cvtepi32_ps(_mm_cvttps_epi32(a)); }
  static V ExponentOf(V v) {
    return _mm_sub_ps(_mm_cvtepi32_ps(_mm_srli_epi32(_mm_castps_si128(v), 23)), _mm_set1_ps(127.0f));
  }
  static V Pow2Int(V n) {
    return _mm_castsi128_ps(_mm_slli_epi32(_mm_cvtps_epi32(_mm_add_ps(n, _mm_set1_ps(127.0f))), 23));
  }
};

}  // namespace

ShaderPassFn ColorSpaceCompiledSse41() { return colorspace_compiled::ColorSpace<L128>(); }
ShaderPassFn MorvekColorSpaceCompiledSse41(std::uint32_t kind, bool exposure, bool matrix) {
  return colorspace_compiled::Morvek<L128>(kind, exposure, matrix);
}

}  // namespace Tinctor
