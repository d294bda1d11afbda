// The camera log passes compiled for the SSE4.1 op set: four-float vectors,
// every multiply-add a multiply then an add.
#include <x86intrin.h>

#include <cstdint>

#include "cameralog_compiled.h"

namespace Tinctor {
namespace {

struct Sse41 {
  using V = __m128;
  static constexpr int W = 4;
  static V Ld(const float* p) { return _mm_load_ps(p); }
  static void St(float* p, V v) { _mm_store_ps(p, v); }
  static V Set1(float f) { return _mm_set1_ps(f); }
  static V Zero() { return _mm_setzero_ps(); }
  static V Bits(std::uint32_t u) { return _mm_castsi128_ps(_mm_set1_epi32(static_cast<int>(u))); }
  static V Add(V a, V b) { return _mm_add_ps(a, b); }
  static V Sub(V a, V b) { return _mm_sub_ps(a, b); }
  static V Mul(V a, V b) { return _mm_mul_ps(a, b); }
  static V Mad(V a, V b, V c) { return _mm_add_ps(_mm_mul_ps(a, b), c); }
  static V LogMad(V a, V b, V c) { return _mm_add_ps(_mm_mul_ps(a, b), c); }
  static V Max(V a, V b) { return _mm_max_ps(a, b); }
  static V And(V a, V b) { return _mm_and_ps(a, b); }
  static V AndNot(V m, V b) { return _mm_andnot_ps(m, b); }
  static V Or(V a, V b) { return _mm_or_ps(a, b); }
  static V CmpLt(V a, V b) { return _mm_cmplt_ps(a, b); }
  static V CmpNle(V a, V b) { return _mm_cmpnle_ps(a, b); }
  static bool AllSet(V m) { return _mm_movemask_ps(m) == 0xF; }
  static V Rcp(V a) { return _mm_rcp_ps(a); }
  static V ExponentOf(V v) {
    return _mm_sub_ps(_mm_cvtepi32_ps(_mm_srli_epi32(_mm_castps_si128(v), 23)), _mm_set1_ps(127.0f));
  }
  // Pixels 0-3 in plane vector 0, 4-7 in 1.
  static void ToPlanes(const float* p, V (&q)[4][2]) {
    for (int i = 0; i < 2; ++i) {
      V a = Ld(p + 16 * i), b = Ld(p + 16 * i + 4), c = Ld(p + 16 * i + 8), d = Ld(p + 16 * i + 12);
      _MM_TRANSPOSE4_PS(a, b, c, d);
      q[0][i] = a, q[1][i] = b, q[2][i] = c, q[3][i] = d;
    }
  }
  static void FromPlanes(float* p, const V (&q)[4][2]) {
    for (int i = 0; i < 2; ++i) {
      V a = q[0][i], b = q[1][i], c = q[2][i], d = q[3][i];
      _MM_TRANSPOSE4_PS(a, b, c, d);
      St(p + 16 * i, a), St(p + 16 * i + 4, b), St(p + 16 * i + 8, c), St(p + 16 * i + 12, d);
    }
  }
};

}  // namespace

const ShaderPassFn kCompiledLogC_RGB_Sse41[2] = {&cameralog::KernelRGB<Sse41, false>,
                                                &cameralog::KernelRGB<Sse41, true>};
const ShaderPassFn kCompiledLogC_RGBA_Sse41[2] = {&cameralog::KernelRGBA<Sse41, false>,
                                                 &cameralog::KernelRGBA<Sse41, true>};

}  // namespace Tinctor
