// The debayer kernels compiled for the 128-bit op set (SSE2 to SSE4.1).
#include <immintrin.h>

#include <cstdint>

#include "debayer_compiled.h"

namespace Tinctor {
namespace {

// 8 pixels in two 128-bit registers.
struct V {
  __m128 lo, hi;
  static V Load(const float* p) { return {_mm_loadu_ps(p), _mm_loadu_ps(p + 4)}; }
  static V Set1(float f) { return {_mm_set1_ps(f), _mm_set1_ps(f)}; }
  static V Add(V a, V b) { return {_mm_add_ps(a.lo, b.lo), _mm_add_ps(a.hi, b.hi)}; }
  static V Sub(V a, V b) { return {_mm_sub_ps(a.lo, b.lo), _mm_sub_ps(a.hi, b.hi)}; }
  static V Mul(V a, V b) { return {_mm_mul_ps(a.lo, b.lo), _mm_mul_ps(a.hi, b.hi)}; }
  // a b + c, not fused, as this level's op table.
  static V Mad(V a, V b, V c) { return {_mm_add_ps(_mm_mul_ps(a.lo, b.lo), c.lo), _mm_add_ps(_mm_mul_ps(a.hi, b.hi), c.hi)}; }
  static V Floor(V a) {
    return {_mm_round_ps(a.lo, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC),
            _mm_round_ps(a.hi, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC)};
  }
  static V And(V a, V b) { return {_mm_and_ps(a.lo, b.lo), _mm_and_ps(a.hi, b.hi)}; }
  static V AndNot(V a, V b) { return {_mm_andnot_ps(a.lo, b.lo), _mm_andnot_ps(a.hi, b.hi)}; }
  static V Or(V a, V b) { return {_mm_or_ps(a.lo, b.lo), _mm_or_ps(a.hi, b.hi)}; }
  static V Abs(V a) {
    const __m128 m = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
    return {_mm_and_ps(a.lo, m), _mm_and_ps(a.hi, m)};
  }
  static V Sat(V a) {
    const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f);
    return {_mm_min_ps(_mm_max_ps(a.lo, zero), one), _mm_min_ps(_mm_max_ps(a.hi, zero), one)};
  }
  // The texel indices of the clamped fetch: min(max(a, 0), limit), truncated.
  static void Index(V a, V limit, std::int32_t* out) {
    const __m128 zero = _mm_setzero_ps();
    _mm_store_si128(reinterpret_cast<__m128i*>(out), _mm_cvttps_epi32(_mm_min_ps(_mm_max_ps(a.lo, zero), limit.lo)));
    _mm_store_si128(reinterpret_cast<__m128i*>(out + 4),
                    _mm_cvttps_epi32(_mm_min_ps(_mm_max_ps(a.hi, zero), limit.hi)));
  }
  // All ones where !(0 <= a).
  static V NotNonNegative(V a) { return {_mm_cmpnle_ps(_mm_setzero_ps(), a.lo), _mm_cmpnle_ps(_mm_setzero_ps(), a.hi)}; }
  static void Texels4(const float* r, __m128& x, __m128& y, __m128& z, __m128& w) {
    __m128 a0 = _mm_loadu_ps(r), a1 = _mm_loadu_ps(r + 4), a2 = _mm_loadu_ps(r + 8), a3 = _mm_loadu_ps(r + 12);
    _MM_TRANSPOSE4_PS(a0, a1, a2, a3);
    x = a0, y = a1, z = a2, w = a3;
  }
  // The four components of 8 consecutive RGBA pixels.
  static void Texels(const float* r, V& x, V& y, V& z, V& w) {
    Texels4(r, x.lo, y.lo, z.lo, w.lo);
    Texels4(r + 16, x.hi, y.hi, z.hi, w.hi);
  }
  // Components x and y of the 8 pixels of a register.
  static void Coords(const float* r, V& x, V& y) {
    V z, w;
    Texels(r, x, y, z, w);
  }
  static void Store4(float* d, __m128 r, __m128 g, __m128 b, __m128 a) {
    const __m128 rg0 = _mm_unpacklo_ps(r, g), rg1 = _mm_unpackhi_ps(r, g);
    const __m128 ba0 = _mm_unpacklo_ps(b, a), ba1 = _mm_unpackhi_ps(b, a);
    _mm_store_ps(d, _mm_movelh_ps(rg0, ba0));
    _mm_store_ps(d + 4, _mm_movehl_ps(ba0, rg0));
    _mm_store_ps(d + 8, _mm_movelh_ps(rg1, ba1));
    _mm_store_ps(d + 12, _mm_movehl_ps(ba1, rg1));
  }
  // The 8 pixels (r, g, b, a) of a register.
  static void StoreRGBA(float* d, V r, V g, V b, V a) {
    Store4(d, r.lo, g.lo, b.lo, a.lo);
    Store4(d + 16, r.hi, g.hi, b.hi, a.hi);
  }
};

}  // namespace
}  // namespace Tinctor

#include "debayer_compiled_kernels.h"

namespace Tinctor {

ShaderPassFn CompiledLQDeBayer_Sse41(std::uint32_t pattern) { return SelectLQ(pattern); }
ShaderPassFn CompiledSQDeBayer_Sse41(std::uint32_t pattern) { return SelectSQ(pattern); }
ShaderPassFn CompiledHQDeBayer_Sse41(std::uint32_t pass) { return SelectHQ(pass); }

}  // namespace Tinctor
