// The debayer kernels compiled for the 256-bit op set (AVX2 and FMA3).
#include <immintrin.h>

#include <cstdint>

#include "debayer_compiled.h"

namespace Tinctor {
namespace {

// 8 pixels in one 256-bit register.
struct V {
  __m256 v;
  static V Load(const float* p) { return {_mm256_loadu_ps(p)}; }
  static V Set1(float f) { return {_mm256_set1_ps(f)}; }
  static V Add(V a, V b) { return {_mm256_add_ps(a.v, b.v)}; }
  static V Sub(V a, V b) { return {_mm256_sub_ps(a.v, b.v)}; }
  static V Mul(V a, V b) { return {_mm256_mul_ps(a.v, b.v)}; }
  // a b + c, fused as this level's op table fuses it.
  static V Mad(V a, V b, V c) { return {_mm256_fmadd_ps(a.v, b.v, c.v)}; }
  static V Floor(V a) { return {_mm256_round_ps(a.v, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC)}; }
  static V And(V a, V b) { return {_mm256_and_ps(a.v, b.v)}; }
  static V AndNot(V a, V b) { return {_mm256_andnot_ps(a.v, b.v)}; }
  static V Or(V a, V b) { return {_mm256_or_ps(a.v, b.v)}; }
  static V Abs(V a) { return {_mm256_and_ps(a.v, _mm256_castsi256_ps(_mm256_set1_epi32(0x7FFFFFFF)))}; }
  static V Sat(V a) { return {_mm256_min_ps(_mm256_max_ps(a.v, _mm256_setzero_ps()), _mm256_set1_ps(1.0f))}; }
  // The texel indices of the clamped fetch: min(max(a, 0), limit), truncated.
  static void Index(V a, V limit, std::int32_t* out) {
    _mm256_store_si256(reinterpret_cast<__m256i*>(out),
                       _mm256_cvttps_epi32(_mm256_min_ps(_mm256_max_ps(a.v, _mm256_setzero_ps()), limit.v)));
  }
  // All ones where !(0 <= a).
  static V NotNonNegative(V a) { return {_mm256_cmp_ps(_mm256_setzero_ps(), a.v, _CMP_NLE_US)}; }
  // The four components of 8 consecutive RGBA pixels.
  static void Texels(const float* r, V& x, V& y, V& z, V& w) {
    const __m256 a0 = _mm256_loadu_ps(r), a1 = _mm256_loadu_ps(r + 8);  // pixels 0 1, 2 3
    const __m256 a2 = _mm256_loadu_ps(r + 16), a3 = _mm256_loadu_ps(r + 24);
    const __m256 b0 = _mm256_permute2f128_ps(a0, a2, 0x20), b1 = _mm256_permute2f128_ps(a0, a2, 0x31);  // 0 4, 1 5
    const __m256 b2 = _mm256_permute2f128_ps(a1, a3, 0x20), b3 = _mm256_permute2f128_ps(a1, a3, 0x31);  // 2 6, 3 7
    const __m256 t0 = _mm256_unpacklo_ps(b0, b1), t1 = _mm256_unpackhi_ps(b0, b1);  // x0 x1 y0 y1, z0 z1 w0 w1
    const __m256 t2 = _mm256_unpacklo_ps(b2, b3), t3 = _mm256_unpackhi_ps(b2, b3);
    x.v = _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(1, 0, 1, 0));
    y.v = _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(3, 2, 3, 2));
    z.v = _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(1, 0, 1, 0));
    w.v = _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(3, 2, 3, 2));
  }
  // Components x and y of the 8 pixels of a register.
  static void Coords(const float* r, V& x, V& y) {
    V z, w;
    Texels(r, x, y, z, w);
  }
  // The 8 pixels (r, g, b, a) of a register.
  static void StoreRGBA(float* d, V r, V g, V b, V a) {
    const __m256 rg0 = _mm256_unpacklo_ps(r.v, g.v), rg1 = _mm256_unpackhi_ps(r.v, g.v);  // 0 1 | 4 5, 2 3 | 6 7
    const __m256 ba0 = _mm256_unpacklo_ps(b.v, a.v), ba1 = _mm256_unpackhi_ps(b.v, a.v);
    const __m256 p04 = _mm256_shuffle_ps(rg0, ba0, 0x44), p15 = _mm256_shuffle_ps(rg0, ba0, 0xEE);
    const __m256 p26 = _mm256_shuffle_ps(rg1, ba1, 0x44), p37 = _mm256_shuffle_ps(rg1, ba1, 0xEE);
    _mm256_store_ps(d, _mm256_permute2f128_ps(p04, p15, 0x20));
    _mm256_store_ps(d + 8, _mm256_permute2f128_ps(p26, p37, 0x20));
    _mm256_store_ps(d + 16, _mm256_permute2f128_ps(p04, p15, 0x31));
    _mm256_store_ps(d + 24, _mm256_permute2f128_ps(p26, p37, 0x31));
  }
};

}  // namespace
}  // namespace Tinctor

#include "debayer_compiled_kernels.h"

namespace Tinctor {

ShaderPassFn CompiledLQDeBayer_Avx2(std::uint32_t pattern) { return SelectLQ(pattern); }
ShaderPassFn CompiledSQDeBayer_Avx2(std::uint32_t pattern) { return SelectSQ(pattern); }
ShaderPassFn CompiledHQDeBayer_Avx2(std::uint32_t pass) { return SelectHQ(pass); }

}  // namespace Tinctor
