// The op table's base-2 logarithm and power (the LG2 and POW members),
// written again over a level wrapper of compiled_level.h. This mirror is on
// purpose: the op table's own steps are private to the kernels library, and
// a compiled kernel must reproduce them step for step (the rational
// approximations, the reciprocal estimates, fused only where the level's
// Mad fuses) to leave the table's bits.
#pragma once

#include "compiled_level.h"

namespace Tinctor::compiled {
namespace {

// Each step runs over all M vectors before the next: their dependency
// chains overlap.
#define TINCTOR_EACH _Pragma("GCC unroll 8") for (int j = 0; j < M; ++j)

// v[j] = log2(v[j]) as LG2 computes it (zero, negatives, NaN and denormals
// as 2^-126).
template <class B, int M>
[[gnu::always_inline]] inline void Log2OfN(typename B::V v[M]) {
  using V = typename B::V;
  V e[M], m[M], t[M], s[M], z[M], p[M], q[M];
  const V one = B::Set1(1.0f);
  TINCTOR_EACH v[j] = B::Max(v[j], B::Bits(0x00800000u));
  TINCTOR_EACH e[j] = B::ExponentOf(v[j]);
  TINCTOR_EACH m[j] = B::Or(B::And(v[j], B::Bits(0x807FFFFFu)), one);
  TINCTOR_EACH t[j] = B::Mul(B::Sub(m[j], one), B::Rcp(B::Add(m[j], one)));
  TINCTOR_EACH s[j] = B::Add(t[j], t[j]);
  TINCTOR_EACH z[j] = B::Mul(s[j], s[j]);
  TINCTOR_EACH p[j] = B::Mad(B::Mad(B::Set1(-0.789580286f), z[j], B::Set1(16.3866653f)), z[j], B::Set1(-64.1409988f));
  TINCTOR_EACH q[j] = B::Mad(B::Mad(B::Set1(-35.6722794f), z[j], B::Set1(312.093781f)), z[j], B::Set1(-769.691956f));
  const V log2e = B::Set1(1.44269502f);
  TINCTOR_EACH t[j] = B::Mul(B::Mul(B::Mul(z[j], p[j]), B::Rcp(q[j])), s[j]);
  TINCTOR_EACH v[j] = B::Mad(t[j], log2e, B::Mad(s[j], log2e, e[j]));
}

template <class B>
[[gnu::always_inline]] inline typename B::V Log2Of(typename B::V v) {
  Log2OfN<B, 1>(&v);
  return v;
}

// y[j] = 2^y[j] as POW raises its base, zero where the base a[j] is not
// above zero.
template <class B, int M>
[[gnu::always_inline]] inline void Pow2OfN(typename B::V y[M], const typename B::V a[M]) {
  using V = typename B::V;
  V t[M], n[M], f[M], z[M], p[M], q[M], scale[M];
  TINCTOR_EACH y[j] = B::Min(y[j], B::Set1(127.499992f));
  TINCTOR_EACH y[j] = B::Max(y[j], B::Set1(-127.499992f));
  TINCTOR_EACH t[j] = B::Add(y[j], B::Set1(0.5f));
  TINCTOR_EACH n[j] = B::Add(B::Trunc(t[j]), B::And(B::CmpLe(t[j], B::Zero()), B::Set1(-1.0f)));
  TINCTOR_EACH f[j] = B::Sub(y[j], n[j]);
  TINCTOR_EACH z[j] = B::Mul(f[j], f[j]);
  TINCTOR_EACH p[j] = B::Mul(f[j], B::Mad(B::Mad(B::Set1(0.0230933484f), z[j], B::Set1(20.2020664f)), z[j],
                                          B::Set1(1513.90686f)));
  TINCTOR_EACH q[j] = B::Mad(B::Set1(233.184204f), z[j], B::Set1(4368.21143f));
  TINCTOR_EACH scale[j] = B::And(B::Pow2Int(n[j]), B::CmpGt(a[j], B::Zero()));
  TINCTOR_EACH t[j] = B::Mul(B::Mul(p[j], B::Rcp(B::Sub(q[j], p[j]))), B::Set1(2.0f));
  if constexpr (B::kFused) {
    TINCTOR_EACH y[j] = B::Mad(t[j], scale[j], scale[j]);
  } else {
    TINCTOR_EACH y[j] = B::Mul(B::Add(B::Set1(1.0f), t[j]), scale[j]);
  }
}

#undef TINCTOR_EACH

}  // namespace
}  // namespace Tinctor::compiled
