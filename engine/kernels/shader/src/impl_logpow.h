// Base-2 logarithm and power by short rational approximations with the
// processor's approximate reciprocal. Fused members round each Horner step
// and the final combinations once.
#pragma once

#include "impl_arith.h"

namespace Tinctor {
namespace {

template <class B>
inline typename B::V Log2Of(typename B::V v) {
  using V = typename B::V;
  v = B::Max(v, B::Bits(0x00800000u));  // NaN, zero, negatives, denormals: 2^-126
  const V e = B::ExponentOf(v);
  const V one = B::Set1(1.0f);
  const V m = B::Or(B::And(v, B::Bits(0x807FFFFFu)), one);
  const V t = B::Mul(B::Sub(m, one), B::Rcp(B::Add(m, one)));
  const V s = B::Add(t, t);
  const V z = B::Mul(s, s);
  const V p = B::Mad(B::Mad(B::Set1(-0.789580286f), z, B::Set1(16.3866653f)), z, B::Set1(-64.1409988f));
  const V q = B::Mad(B::Mad(B::Set1(-35.6722794f), z, B::Set1(312.093781f)), z, B::Set1(-769.691956f));
  const V log2e = B::Set1(1.44269502f);
  const V r = B::Mul(B::Mul(B::Mul(z, p), B::Rcp(q)), s);
  return B::Mad(r, log2e, B::Mad(s, log2e, e));
}

template <class B>
inline typename B::V Pow2Of(typename B::V y, typename B::V a) {
  using V = typename B::V;
  y = B::Min(y, B::Set1(127.499992f));  // NaN becomes the upper limit
  y = B::Max(y, B::Set1(-127.499992f));
  const V t = B::Add(y, B::Set1(0.5f));
  // trunc(t), minus 1 where t <= 0
  const V n = B::Add(B::Trunc(t), B::And(B::CmpLe(t, B::Zero()), B::Set1(-1.0f)));
  const V f = B::Sub(y, n);
  const V z = B::Mul(f, f);
  const V p = B::Mul(f, B::Mad(B::Mad(B::Set1(0.0230933484f), z, B::Set1(20.2020664f)), z, B::Set1(1513.90686f)));
  const V q = B::Mad(B::Set1(233.184204f), z, B::Set1(4368.21143f));
  const V scale = B::And(B::Pow2Int(n), B::CmpGt(a, B::Zero()));
  const V g = B::Mul(B::Mul(p, B::Rcp(B::Sub(q, p))), B::Set1(2.0f));
  if constexpr (B::kFused) return B::Mad(g, scale, scale);
  else return B::Mul(B::Add(B::Set1(1.0f), g), scale);
}

SHADER_OPF(OpLog2Component) {
  MapComp<B, 1>(d, a, b, c, [](auto x, auto, auto) { return Log2Of<B>(x); });
}
// The logarithm of the last base POW.s saw on this thread (each member its
// own): kernels raise a constant base (10 for the log curves) to per-pixel
// exponents, so the base's logarithm is mostly the one computed before. The
// key holds the rounding mode too: the floors of the SSE2 set run with
// rounding toward minus infinity, which changes the logarithm's last bits
// (flush-to-zero and denormals-are-zero do not: no step of it is denormal
// and denormal bases give 2^-126 either way).
struct PowBaseCache {
  alignas(32) float base[8];
  alignas(32) float log2[8];
  alignas(16) std::int32_t mode[4];
  bool valid;
};

// 0.5, -0.5, 1.5 and 0 converted in the current rounding mode: a different
// quadruple for each of the four modes, without reading the control word
// (which costs more than the arithmetic saved).
inline __m128i RoundingProbe() {
  __m128 k = _mm_setr_ps(0.5f, -0.5f, 1.5f, 0.0f);
  asm("" : "+x"(k));  // converted at run time, never folded
  return _mm_cvtps_epi32(k);
}
__thread PowBaseCache tPowBase __attribute__((tls_model("initial-exec")));

template <class B>
inline bool SameFloats(typename B::V x, typename B::V y) {
  // Equal as floats: +0 and -0 share their logarithm, NaN never matches.
  if constexpr (B::W == 8) return _mm256_movemask_ps(_mm256_cmp_ps(x, y, _CMP_EQ_OQ)) == 0xFF;
  else return _mm_movemask_ps(_mm_cmpeq_ps(x, y)) == 0xF;
}

SHADER_OPF(OpPowComponent) {
  using C = CompView<B>;
  using V = typename B::V;
  PowBaseCache& k = tPowBase;
  const __m128i mode = RoundingProbe();
  V x[C::N], l[C::N];
  bool hit = k.valid &&
             _mm_movemask_epi8(_mm_cmpeq_epi32(mode, _mm_load_si128(reinterpret_cast<const __m128i*>(k.mode)))) == 0xFFFF;
#pragma GCC unroll 8
  for (int i = 0; i < C::N; ++i) {
    x[i] = C::Ld(a, i);
    hit = hit && SameFloats<B>(x[i], B::Ld(k.base + i * B::W));
  }
  if (hit) {
#pragma GCC unroll 8
    for (int i = 0; i < C::N; ++i) l[i] = B::Ld(k.log2 + i * B::W);
  } else {
#pragma GCC unroll 8
    for (int i = 0; i < C::N; ++i) {
      l[i] = Log2Of<B>(x[i]);
      B::St(k.base + i * B::W, x[i]);
      B::St(k.log2 + i * B::W, l[i]);
    }
    _mm_store_si128(reinterpret_cast<__m128i*>(k.mode), mode);
    k.valid = true;
  }
  // Every base is read above; a chunk of the exponent before its result.
#pragma GCC unroll 8
  for (int i = 0; i < C::N; ++i) C::St(d, i, Pow2Of<B>(B::Mul(C::Ld(b, i), l[i]), x[i]));
}

}  // namespace
}  // namespace Tinctor
