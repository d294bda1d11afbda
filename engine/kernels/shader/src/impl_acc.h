// The vector accumulator's arithmetic. The accumulator is the running
// executor's slot (8 pixels of RGBA); Store forms start from it and also write
// dst, Load forms start from a, Plain forms start from it and write nothing.
#pragma once

#include "impl_arith.h"
#include "impl_moves.h"

#include <type_traits>

namespace Tinctor {
namespace {

enum AccForm { kAccStore, kAccLoad, kAccPlain };

// Arity: how many of b, c (after the first operand) the rule reads; the
// others are never touched, whatever the caller passed.
template <class B, int Form, int Arity, class F>
inline void AccVec(float* d, const float* a, const float* b, const float* c, F f) {
  using R = RegView<B>;
  using N = NoView<B>;
  using Bv = std::conditional_t<(Arity >= 2), R, N>;
  using Cv = std::conditional_t<(Arity >= 3), R, N>;
  float* s = Acc();
  if constexpr (Form == kAccStore) {
    // The destination holds the result, and so the accumulator's value.
    Map<B, R::N, R, N, R, Bv, Cv>(d, nullptr, AccIn(), b, c, f);
    AccAt(d);
  } else {
    if constexpr (Form == kAccLoad) Map<B, R::N, N, R, R, Bv, Cv>(nullptr, s, a, b, c, f);
    else Map<B, R::N, N, R, R, Bv, Cv>(nullptr, s, AccIn(), b, c, f);
    AccAt(s);
  }
}

// Operands a form does not have are never read: the lambdas ignore them, and
// the loads of such views are removed as dead.
#define SHADER_ACC_BINARY(Name, expr)                                                                \
  SHADER_OPF(OpAcc##Name##Store) { AccVec<B, kAccStore, 2>(d, a, b, nullptr, [](auto x, auto y, auto) { return expr; }); } \
  SHADER_OPF(OpAccLoad##Name) { AccVec<B, kAccLoad, 2>(d, a, b, nullptr, [](auto x, auto y, auto) { return expr; }); }     \
  SHADER_OPF(OpAcc##Name) { AccVec<B, kAccPlain, 2>(d, a, b, nullptr, [](auto x, auto y, auto) { return expr; }); }

SHADER_ACC_BINARY(Add, B::Add(x, y))
SHADER_ACC_BINARY(Mul, B::Mul(x, y))
SHADER_ACC_BINARY(Sub, B::Sub(x, y))
SHADER_ACC_BINARY(Max, B::Max(x, y))
SHADER_ACC_BINARY(Min, B::Min(x, y))
#undef SHADER_ACC_BINARY

SHADER_OPF(OpAccMadStore) { AccVec<B, kAccStore, 3>(d, a, b, c, [](auto x, auto y, auto z) { return B::Mad(x, y, z); }); }
SHADER_OPF(OpAccLoadMad) { AccVec<B, kAccLoad, 3>(d, a, b, c, [](auto x, auto y, auto z) { return B::Mad(x, y, z); }); }
SHADER_OPF(OpAccMad) { AccVec<B, kAccPlain, 3>(d, a, b, c, [](auto x, auto y, auto z) { return B::Mad(x, y, z); }); }

// One-operand forms read only the accumulator or a.
#define SHADER_ACC_UNARY(Form, Name, expr) \
  SHADER_OPF(Name) { AccVec<B, Form, 1>(d, a, nullptr, nullptr, [](auto x, auto, auto) { return expr; }); }
SHADER_ACC_UNARY(kAccStore, OpAccStore, x)
SHADER_ACC_UNARY(kAccLoad, OpAccLoadSwizzleXYXY, XyXy<B>(x))
SHADER_ACC_UNARY(kAccLoad, OpAccLoadSwizzleZWZW, ZwZw<B>(x))
SHADER_ACC_UNARY(kAccStore, OpAccAbsStore, Rules<B>::Abs(x))
SHADER_ACC_UNARY(kAccPlain, OpAccAbs, Rules<B>::Abs(x))
SHADER_ACC_UNARY(kAccStore, OpAccSaturateStore, Rules<B>::Sat(x))
SHADER_ACC_UNARY(kAccLoad, OpAccLoadSaturate, Rules<B>::Sat(x))
SHADER_ACC_UNARY(kAccPlain, OpAccSaturate, Rules<B>::Sat(x))
SHADER_ACC_UNARY(kAccLoad, OpAccLoadFloor, B::Floor(x))
SHADER_ACC_UNARY(kAccPlain, OpAccFloor, B::Floor(x))
#undef SHADER_ACC_UNARY

// From the component view (the slot's first 8 floats, or the component
// operand a) to the vector view, in d (which then holds the accumulator's
// value) or else the slot; all 8 values are read before anything is written.
template <class B>
inline void BroadcastInto(float* d, float* s, const float* v) {
  float* const out = d ? d : s;
  if constexpr (B::W == 8) {
    const __m256 x = _mm256_loadu_ps(v);
    alignas(32) float t[8];
    _mm256_store_ps(t, x);
    for (int j = 0; j < 4; ++j) B::St(out + 8 * j, B::PairBroadcast(t[2 * j], t[2 * j + 1]));
  } else {
    const __m128 lo = _mm_loadu_ps(v), hi = _mm_loadu_ps(v + 4);
    const __m128 q[8] = {_mm_shuffle_ps(lo, lo, 0x00), _mm_shuffle_ps(lo, lo, 0x55), _mm_shuffle_ps(lo, lo, 0xAA),
                         _mm_shuffle_ps(lo, lo, 0xFF), _mm_shuffle_ps(hi, hi, 0x00), _mm_shuffle_ps(hi, hi, 0x55),
                         _mm_shuffle_ps(hi, hi, 0xAA), _mm_shuffle_ps(hi, hi, 0xFF)};
    for (int k = 0; k < 8; ++k) B::St(out + 4 * k, q[k]);
  }
  AccAt(out);
}
SHADER_OPF(OpAccBroadcastComponentStore) { BroadcastInto<B>(d, Acc(), Acc()); }
SHADER_OPF(OpAccBroadcastComponent) { BroadcastInto<B>(nullptr, Acc(), Acc()); }
SHADER_OPF(OpAccLoadBroadcastComponent) {
  alignas(32) float v[8];
  for (int k = 0; k < 8; ++k) v[k] = a[4 * k];
  BroadcastInto<B>(nullptr, Acc(), v);
}

}  // namespace
}  // namespace Tinctor
