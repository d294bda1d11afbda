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
SHADER_OPF(OpPowComponent) {
  MapComp<B, 2>(d, a, b, c, [](auto x, auto y, auto) { return Pow2Of<B>(B::Mul(y, Log2Of<B>(x)), x); });
}

}  // namespace
}  // namespace Tinctor
