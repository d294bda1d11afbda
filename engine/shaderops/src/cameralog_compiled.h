// The camera log passes' op sequences written out on vector registers, once
// for each built-in op set (B: a level wrapper of compiled_level.h). Every
// step is the arithmetic of the member that set holds at that position (the
// logarithm's rational approximation with its reciprocal estimate, fused
// multiply-adds only where that set's Mad fuses), in the op sequence's
// operand order, so the result register gets the same bits the op-table
// kernel leaves.
#pragma once

#include "compiled_level.h"
#include "compiled_logpow.h"
#include "pass_common.h"
#include "tinctor/shaderops/shader_passes.h"

namespace Tinctor {

// [shoulder]: with the shoulder, or without it where it never applies.
extern const ShaderPassFn kCompiledLogC_RGB_Sse41[2];
extern const ShaderPassFn kCompiledLogC_RGBA_Sse41[2];
extern const ShaderPassFn kCompiledLogC_RGB_Avx2[2];
extern const ShaderPassFn kCompiledLogC_RGBA_Avx2[2];

namespace cameralog {
namespace {

// The pass's constants: one chunk of each replicated register, or (lane
// 0 to 3) one component of each broadcast.
template <class B>
struct Constants {
  using V = typename B::V;
  V p[13];                             // the curve parameters
  V log10of2, shoulder, bias;          // r32, r33, r34
  V zero, one, two, three, offset106;  // r96 - r99, r106
  // Inlined, so the kernels load only the constants they use.
  [[gnu::always_inline]] Constants(const CMvCPUShaderExecutor& e, std::uint32_t first, int lane) {
    auto ld = [&](std::uint32_t r) { return lane < 0 ? B::Ld(e.registerPtr[r]) : B::Set1(e.registerPtr[r][lane]); };
#pragma GCC unroll 13
    for (std::uint32_t i = 0; i < 13; ++i) p[i] = ld(first + i);
    log10of2 = ld(32);
    shoulder = ld(33);
    bias = ld(34);
    zero = ld(96);
    one = ld(97);
    two = ld(98);
    three = ld(99);
    offset106 = ld(106);
  }
};

// Curve of the op sequence on x (register 1), p the curve parameters.
// Without the shoulder where its selector is negative for both steps: the
// select then always takes y.
template <class B, bool Shoulder>
inline typename B::V Curve(typename B::V x, const Constants<B>& k) {
  using V = typename B::V;
  const V* p = k.p;
  x = B::Sub(x, p[1]);
  x = B::Mad(x, p[7], p[2]);
  V l = compiled::Log2Of<B>(x);
  l = B::Mul(l, k.log10of2);
  const V lin = B::Mad(x, p[3], p[4]);
  V y = compiled::SelectNonNegative<B>(B::Sub(p[0], x), l, lin);
  y = B::Mad(y, p[5], p[6]);
  y = B::Max(y, k.zero);
  if constexpr (!Shoulder) return y;
  V g = B::And(B::CmpLt(k.shoulder, y), B::Set1(1.0f));
  g = B::Mad(g, p[11], k.offset106);
  // Where every selector is negative (or NaN) the select takes y alone.
  const V below = B::CmpNle(B::Zero(), g);
  if (B::AllSet(below)) return y;
  V t = B::Sub(y, k.shoulder);
  t = B::Mul(t, p[10]);
  const V u = B::Sub(k.one, t);
  const V u2 = B::Mul(u, u);
  const V t2 = B::Mul(t, t);
  V h00 = B::Mad(t, k.two, k.one);
  h00 = B::Mul(h00, u2);
  const V h10 = B::Mul(t, u2);
  V h01 = B::Mul(t, k.two);
  h01 = B::Sub(k.three, h01);
  h01 = B::Mul(h01, t2);
  V h11 = B::Mul(t2, u);
  V s = B::Mul(h00, k.shoulder);
  s = B::Mad(h10, p[8], s);
  s = B::Add(s, h01);
  h11 = B::Mul(h11, p[9]);
  s = B::Mad(h11, p[12], s);
  return B::Select(below, y, s);
}

inline void FetchSource(CMvCPUShaderExecutor& e) {
  // Through the table: the run swaps in the row fetch on interior blocks.
  e.Op<ShaderTexOpFn>(kShaderOpFetchTexelClamped4)(e.registerPtr[0], e.registerPtr[passes::kCoord], e.texturePtr[0]);
}

// The eight pixels at p as x, y, z and w planes, N = 8 / B::W vectors each:
// each four vectors transposed within their 128-bit lanes (SSE4.1: pixels
// 0-3 in vector 0, 4-7 in 1; AVX2: 0, 2, 4, 6 in the low half, 1, 3, 5, 7 in
// the high). FromPlanes puts them back.
template <class B, int N>
[[gnu::always_inline]] inline void ToPlanes(const float* p, typename B::V (&q)[4][N]) {
#pragma GCC unroll 2
  for (int i = 0; i < N; ++i) {
    const float* s = p + 4 * B::W * i;
    typename B::V a = B::Ld(s), b = B::Ld(s + B::W), c = B::Ld(s + 2 * B::W), d = B::Ld(s + 3 * B::W);
    compiled::Transpose4<B>(a, b, c, d);
    q[0][i] = a, q[1][i] = b, q[2][i] = c, q[3][i] = d;
  }
}

template <class B, int N>
[[gnu::always_inline]] inline void FromPlanes(float* p, const typename B::V (&q)[4][N]) {
#pragma GCC unroll 2
  for (int i = 0; i < N; ++i) {
    float* d = p + 4 * B::W * i;
    typename B::V a = q[0][i], b = q[1][i], c = q[2][i], w = q[3][i];
    compiled::Transpose4<B>(a, b, c, w);
    B::St(d, a), B::St(d + B::W, b), B::St(d + 2 * B::W, c), B::St(d + 3 * B::W, w);
  }
}

// The colour channels as planes of eight pixels (in ToPlanes' order): each
// channel's constants are that component of the registers, and alpha goes
// through as it was fetched.
template <class B, bool Shoulder>
inline void KernelRGB(CMvCPUShaderExecutor& e) {
  using V = typename B::V;
  constexpr int N = 8 / B::W;
  FetchSource(e);
  V planes[4][N];
  ToPlanes<B, N>(e.registerPtr[0], planes);
  const float* m[3] = {e.registerPtr[64], e.registerPtr[65], e.registerPtr[66]};
  V x[3][N];
  // The row sums as the dot-product instruction forms them: (x + y) + (z + 0).
#pragma GCC unroll 3
  for (int r = 0; r < 3; ++r) {
    const V m0 = B::Set1(m[r][0]), m1 = B::Set1(m[r][1]), m2 = B::Set1(m[r][2]);
#pragma GCC unroll 2
    for (int i = 0; i < N; ++i)
      x[r][i] = B::Add(B::Add(B::Mul(planes[0][i], m0), B::Mul(planes[1][i], m1)),
                       B::Add(B::Mul(planes[2][i], m2), B::Zero()));
  }
#pragma GCC unroll 3
  for (int c = 0; c < 3; ++c) {
    const Constants<B> k(e, 67, c);
    const V prescale = B::Set1(e.registerPtr[80][c]);
#pragma GCC unroll 2
    for (int i = 0; i < N; ++i) planes[c][i] = Curve<B, Shoulder>(B::Mad(x[c][i], prescale, k.bias), k);
  }
  FromPlanes<B, N>(e.registerPtr[passes::kResult], planes);
}

template <class B, bool Shoulder>
inline void KernelRGBA(CMvCPUShaderExecutor& e) {
  using V = typename B::V;
  FetchSource(e);
  const Constants<B> k(e, 64, -1);
  const float* in = e.registerPtr[0];
  float* out = e.registerPtr[passes::kResult];
#pragma GCC unroll 8
  for (int i = 0; i < 32 / B::W; ++i) {
    const V v = B::Ld(in + i * B::W);
    B::St(out + i * B::W, Curve<B, Shoulder>(B::Add(v, k.bias), k));
  }
}

}  // namespace
}  // namespace cameralog
}  // namespace Tinctor
