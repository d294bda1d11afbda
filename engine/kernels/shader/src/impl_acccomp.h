// The component accumulator's arithmetic: one float per pixel, kept packed in
// the first 8 floats of the running executor's slot.
#pragma once

#include "impl_acc.h"

namespace Tinctor {
namespace {

template <class B, int Form, int Arity, class F>
inline void AccComp(float* d, const float* a, const float* b, const float* c, F f) {
  using C = CompView<B>;
  using P = PackedView<B>;
  using N = NoView<B>;
  using Bv = std::conditional_t<(Arity >= 2), C, N>;
  using Cv = std::conditional_t<(Arity >= 3), C, N>;
  float* s = Acc();
  if constexpr (Form == kAccStore) Map<B, C::N, C, P, P, Bv, Cv>(d, s, s, b, c, f);
  else if constexpr (Form == kAccLoad) Map<B, C::N, N, P, C, Bv, Cv>(nullptr, s, a, b, c, f);
  else Map<B, C::N, N, P, P, Bv, Cv>(nullptr, s, s, b, c, f);
  // The slot holds it: an element-wise vector member standing in for a
  // component entry (the SSE2 abs) reads the packed values there.
  AccAt(s);
}

#define SHADER_ACCC_BINARY(Name, expr)                                                                        \
  SHADER_OPF(OpAcc##Name##ComponentStore) { AccComp<B, kAccStore, 2>(d, a, b, nullptr, [](auto x, auto y, auto) { return expr; }); } \
  SHADER_OPF(OpAccLoad##Name##Component) { AccComp<B, kAccLoad, 2>(d, a, b, nullptr, [](auto x, auto y, auto) { return expr; }); }   \
  SHADER_OPF(OpAcc##Name##Component) { AccComp<B, kAccPlain, 2>(d, a, b, nullptr, [](auto x, auto y, auto) { return expr; }); }

SHADER_ACCC_BINARY(Add, B::Add(x, y))
SHADER_ACCC_BINARY(Mul, B::Mul(x, y))
SHADER_ACCC_BINARY(Sub, B::Sub(x, y))
SHADER_ACCC_BINARY(Max, B::Max(x, y))
SHADER_ACCC_BINARY(Min, B::Min(x, y))
#undef SHADER_ACCC_BINARY

SHADER_OPF(OpAccMadComponentStore) {
  AccComp<B, kAccStore, 3>(d, a, b, c, [](auto x, auto y, auto z) { return B::Mad(x, y, z); });
}
SHADER_OPF(OpAccLoadMadComponent) {
  AccComp<B, kAccLoad, 3>(d, a, b, c, [](auto x, auto y, auto z) { return B::Mad(x, y, z); });
}
SHADER_OPF(OpAccMadComponent) {
  AccComp<B, kAccPlain, 3>(d, a, b, c, [](auto x, auto y, auto z) { return B::Mad(x, y, z); });
}

#define SHADER_ACCC_UNARY(Form, Name, expr) \
  SHADER_OPF(Name) { AccComp<B, Form, 1>(d, a, nullptr, nullptr, [](auto x, auto, auto) { return expr; }); }
SHADER_ACCC_UNARY(kAccLoad, OpAccLoadAbsComponent, Rules<B>::Abs(x))
SHADER_ACCC_UNARY(kAccPlain, OpAccAbsComponent, Rules<B>::Abs(x))
SHADER_ACCC_UNARY(kAccStore, OpAccSaturateComponentStore, Rules<B>::Sat(x))
SHADER_ACCC_UNARY(kAccLoad, OpAccLoadSaturateComponent, Rules<B>::Sat(x))
SHADER_ACCC_UNARY(kAccPlain, OpAccSaturateComponent, Rules<B>::Sat(x))
SHADER_ACCC_UNARY(kAccLoad, OpAccLoadNegateComponent, Rules<B>::Neg(x))
SHADER_ACCC_UNARY(kAccPlain, OpAccNegateComponent, Rules<B>::Neg(x))
#undef SHADER_ACCC_UNARY

// dst := floor(s); the accumulator is left as it is (undefined for callers).
SHADER_OPF(OpAccFloorComponentStore) {
  using C = CompView<B>;
  using P = PackedView<B>;
  using N = NoView<B>;
  float* s = Acc();
  Map<B, C::N, C, N, P, N, N>(d, nullptr, s, nullptr, nullptr, [](auto x, auto, auto) { return B::Floor(x); });
}

}  // namespace
}  // namespace Tinctor
