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
  static V Rcp(V a) { return _mm256_rcp_ps(a); }
  static V ExponentOf(V v) {
    return _mm256_sub_ps(_mm256_cvtepi32_ps(_mm256_srli_epi32(_mm256_castps_si256(v), 23)), _mm256_set1_ps(127.0f));
  }
  static V Dot3(V a, V b) { return _mm256_dp_ps(a, b, 0x7F); }
  static V Blend3(V x, V y, V z, V w) {
    return _mm256_blend_ps(_mm256_blend_ps(x, y, 0x22), _mm256_blend_ps(z, w, 0x88), 0xCC);
  }
  static V WithW(V v, V w) { return _mm256_blend_ps(v, w, 0x88); }
};

}  // namespace

void CompiledLogC_RGB_Avx2(CMvCPUShaderExecutor& e) { cameralog::KernelRGB<Avx2>(e); }
void CompiledLogC_RGBA_Avx2(CMvCPUShaderExecutor& e) { cameralog::KernelRGBA<Avx2>(e); }

}  // namespace Tinctor
