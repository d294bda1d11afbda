// The camera log passes' op sequences written out on vector registers, once
// for each built-in op set. Every step is the arithmetic of the member that
// set holds at that position (the logarithm's rational approximation with
// its reciprocal estimate, fused multiply-adds only where that set's Mad
// fuses), in the op sequence's operand order, so the result register gets
// the same bits the op-table kernel leaves.
#pragma once

#include "pass_common.h"

namespace Tinctor {

void CompiledLogC_RGB_Sse41(CMvCPUShaderExecutor& e);
void CompiledLogC_RGBA_Sse41(CMvCPUShaderExecutor& e);
void CompiledLogC_RGB_Avx2(CMvCPUShaderExecutor& e);
void CompiledLogC_RGBA_Avx2(CMvCPUShaderExecutor& e);

namespace cameralog {
namespace {

// The pass's constants, one chunk of each replicated register.
template <class B>
struct Constants {
  using V = typename B::V;
  V p[13];                             // the curve parameters
  V log10of2, shoulder, bias;          // r32, r33, r34
  V zero, one, two, three, offset106;  // r96 - r99, r106
  Constants(const CMvCPUShaderExecutor& e, std::uint32_t first) {
    for (std::uint32_t i = 0; i < 13; ++i) p[i] = B::Ld(e.registerPtr[first + i]);
    log10of2 = B::Ld(e.registerPtr[32]);
    shoulder = B::Ld(e.registerPtr[33]);
    bias = B::Ld(e.registerPtr[34]);
    zero = B::Ld(e.registerPtr[96]);
    one = B::Ld(e.registerPtr[97]);
    two = B::Ld(e.registerPtr[98]);
    three = B::Ld(e.registerPtr[99]);
    offset106 = B::Ld(e.registerPtr[106]);
  }
};

template <class B>
inline typename B::V Log2Of(typename B::V v) {
  using V = typename B::V;
  v = B::Max(v, B::Bits(0x00800000u));
  const V e = B::ExponentOf(v);
  const V one = B::Set1(1.0f);
  const V m = B::Or(B::And(v, B::Bits(0x807FFFFFu)), one);
  const V t = B::Mul(B::Sub(m, one), B::Rcp(B::Add(m, one)));
  const V s = B::Add(t, t);
  const V z = B::Mul(s, s);
  const V p = B::LogMad(B::LogMad(B::Set1(-0.789580286f), z, B::Set1(16.3866653f)), z, B::Set1(-64.1409988f));
  const V q = B::LogMad(B::LogMad(B::Set1(-35.6722794f), z, B::Set1(312.093781f)), z, B::Set1(-769.691956f));
  const V log2e = B::Set1(1.44269502f);
  const V r = B::Mul(B::Mul(B::Mul(z, p), B::Rcp(q)), s);
  return B::LogMad(r, log2e, B::LogMad(s, log2e, e));
}

// c where a >= 0, b where a < 0 or NaN.
template <class B>
inline typename B::V SelectNonNegative(typename B::V a, typename B::V b, typename B::V c) {
  const typename B::V m = B::CmpNle(B::Zero(), a);
  return B::Or(B::And(m, b), B::AndNot(m, c));
}

// Curve of the op sequence on x (register 1), p the curve parameters.
template <class B>
inline typename B::V Curve(typename B::V x, const Constants<B>& k) {
  using V = typename B::V;
  const V* p = k.p;
  x = B::Sub(x, p[1]);
  x = B::Mad(x, p[7], p[2]);
  V l = Log2Of<B>(x);
  l = B::Mul(l, k.log10of2);
  const V lin = B::Mad(x, p[3], p[4]);
  V y = SelectNonNegative<B>(B::Sub(p[0], x), l, lin);
  y = B::Mad(y, p[5], p[6]);
  y = B::Max(y, k.zero);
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
  V g = B::And(B::CmpLt(k.shoulder, y), B::Set1(1.0f));
  g = B::Mad(g, p[11], k.offset106);
  return SelectNonNegative<B>(g, y, s);
}

inline void FetchSource(CMvCPUShaderExecutor& e) {
  // Through the table: the run swaps in the row fetch on interior blocks.
  e.Op<ShaderTexOpFn>(kShaderOpFetchTexelClamped4)(e.registerPtr[0], e.registerPtr[passes::kCoord], e.texturePtr[0]);
}

template <class B>
inline void KernelRGB(CMvCPUShaderExecutor& e) {
  using V = typename B::V;
  FetchSource(e);
  const Constants<B> k(e, 67);
  const V m0 = B::Ld(e.registerPtr[64]), m1 = B::Ld(e.registerPtr[65]), m2 = B::Ld(e.registerPtr[66]);
  const V prescale = B::Ld(e.registerPtr[80]);
  const float* in = e.registerPtr[0];
  float* out = e.registerPtr[passes::kResult];
#pragma GCC unroll 8
  for (int i = 0; i < 32 / B::W; ++i) {
    const V v = B::Ld(in + i * B::W);
    // Each row's sum lands in its own lane; w keeps the source's.
    V x = B::Blend3(B::Dot3(v, m0), B::Dot3(v, m1), B::Dot3(v, m2), v);
    x = B::Mad(x, prescale, k.bias);
    B::St(out + i * B::W, B::WithW(Curve<B>(x, k), v));
  }
}

template <class B>
inline void KernelRGBA(CMvCPUShaderExecutor& e) {
  using V = typename B::V;
  FetchSource(e);
  const Constants<B> k(e, 64);
  const float* in = e.registerPtr[0];
  float* out = e.registerPtr[passes::kResult];
#pragma GCC unroll 8
  for (int i = 0; i < 32 / B::W; ++i) {
    const V v = B::Ld(in + i * B::W);
    B::St(out + i * B::W, Curve<B>(B::Add(v, k.bias), k));
  }
}

}  // namespace
}  // namespace cameralog
}  // namespace Tinctor
