// The camera log passes compiled for the AVX2+FMA3 op set: eight-float
// vectors (two pixels), multiply-adds fused as that set's Mad and
// logarithm fuse them.
#include <x86intrin.h>

#include <cstdint>

#include "cameralog_compiled.h"

namespace Tinctor {
namespace {

struct Avx2 {
  using V = __m256;
  static constexpr int W = 8;
  static V Ld(const float* p) { return _mm256_load_ps(p); }
  static void St(float* p, V v) { _mm256_store_ps(p, v); }
  static V Set1(float f) { return _mm256_set1_ps(f); }
  static V Zero() { return _mm256_setzero_ps(); }
  static V Bits(std::uint32_t u) { return _mm256_castsi256_ps(_mm256_set1_epi32(static_cast<int>(u))); }
  static V Add(V a, V b) { return _mm256_add_ps(a, b); }
  static V Sub(V a, V b) { return _mm256_sub_ps(a, b); }
  static V Mul(V a, V b) { return _mm256_mul_ps(a, b); }
  static V Mad(V a, V b, V c) { return _mm256_fmadd_ps(a, b, c); }
  static V LogMad(V a, V b, V c) { return _mm256_fmadd_ps(a, b, c); }
  static V Max(V a, V b) { return _mm256_max_ps(a, b); }
  static V And(V a, V b) { return _mm256_and_ps(a, b); }
  static V AndNot(V m, V b) { return _mm256_andnot_ps(m, b); }
  static V Or(V a, V b) { return _mm256_or_ps(a, b); }
  static V CmpLt(V a, V b) { return _mm256_cmp_ps(a, b, _CMP_LT_OS); }
  static V CmpNle(V a, V b) { return _mm256_cmp_ps(a, b, _CMP_NLE_US); }
  static bool AllSet(V m) { return _mm256_movemask_ps(m) == 0xFF; }
  static V Rcp(V a) { return _mm256_rcp_ps(a); }
  static V ExponentOf(V v) {
    return _mm256_sub_ps(_mm256_cvtepi32_ps(_mm256_srli_epi32(_mm256_castps_si256(v), 23)), _mm256_set1_ps(127.0f));
  }
  // Pixels 0, 2, 4, 6 in the low half of a plane, 1, 3, 5, 7 in the high.
  static void ToPlanes(const float* p, V (&q)[4][1]) {
    const V v0 = Ld(p), v1 = Ld(p + 8), v2 = Ld(p + 16), v3 = Ld(p + 24);
    const V t0 = _mm256_unpacklo_ps(v0, v1), t1 = _mm256_unpackhi_ps(v0, v1);
    const V t2 = _mm256_unpacklo_ps(v2, v3), t3 = _mm256_unpackhi_ps(v2, v3);
    q[0][0] = _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(1, 0, 1, 0));
    q[1][0] = _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(3, 2, 3, 2));
    q[2][0] = _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(1, 0, 1, 0));
    q[3][0] = _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(3, 2, 3, 2));
  }
  static void FromPlanes(float* p, const V (&q)[4][1]) {
    const V t0 = _mm256_unpacklo_ps(q[0][0], q[1][0]), t1 = _mm256_unpackhi_ps(q[0][0], q[1][0]);
    const V t2 = _mm256_unpacklo_ps(q[2][0], q[3][0]), t3 = _mm256_unpackhi_ps(q[2][0], q[3][0]);
    St(p, _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(1, 0, 1, 0)));
    St(p + 8, _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(3, 2, 3, 2)));
    St(p + 16, _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(1, 0, 1, 0)));
    St(p + 24, _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(3, 2, 3, 2)));
  }
};

}  // namespace

const ShaderPassFn kCompiledLogC_RGB_Avx2[2] = {&cameralog::KernelRGB<Avx2, false>,
                                               &cameralog::KernelRGB<Avx2, true>};
const ShaderPassFn kCompiledLogC_RGBA_Avx2[2] = {&cameralog::KernelRGBA<Avx2, false>,
                                                &cameralog::KernelRGBA<Avx2, true>};

}  // namespace Tinctor
