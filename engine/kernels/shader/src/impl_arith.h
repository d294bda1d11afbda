// Element-wise arithmetic, floor, compare and select, on registers and on
// one component of each pixel.
#pragma once

#include "impl_common.h"

namespace Tinctor {
namespace {

// Register form; Feed: the result is also the vector accumulator's value
// (named where it lies, not copied).
template <class B, bool Feed = false, class F>
inline void MapReg(float* d, const float* a, const float* b, const float* c, F f) {
  using R = RegView<B>;
  // Loads all three operands in each chunk, even one the lambda ignores, so a, b and c must all be
  // readable registers.
  Map<B, R::N, R, NoView<B>, R, R, R>(d, nullptr, a, b, c, f);
  // Only the pointer moves: a later accumulator operation reads its first operand from d, so
  // overwriting d before then changes the accumulator's value.
  if constexpr (Feed) AccAt(d);
}
template <class B, class F>
inline void MapReg1(float* d, const float* a, F f) {
  using R = RegView<B>;
  // NoView never dereferences its pointer and yields zeros, which is why null is fine here.
  Map<B, R::N, R, NoView<B>, R, NoView<B>, NoView<B>>(d, nullptr, a, nullptr, nullptr, f);
}
template <class B, class F>
inline void MapReg2(float* d, const float* a, const float* b, F f) {
  using R = RegView<B>;
  Map<B, R::N, R, NoView<B>, R, R, NoView<B>>(d, nullptr, a, b, nullptr, f);
}
template <class B, int Arity, class F>
inline void MapComp(float* d, const float* a, const float* b, const float* c, F f) {
  using C = CompView<B>;
  using N = NoView<B>;
  // Pointers address the wanted component of the first pixel, and the views step four floats per
  // pixel. The eight pixels take two chunks at W = 4 and one at W = 8.
  if constexpr (Arity == 1) Map<B, C::N, C, N, C, N, N>(d, nullptr, a, nullptr, nullptr, f);
  else if constexpr (Arity == 2) Map<B, C::N, C, N, C, C, N>(d, nullptr, a, b, nullptr, f);
  else Map<B, C::N, C, N, C, C, C>(d, nullptr, a, b, c, f);
}

SHADER_OPF(OpAdd) { MapReg2<B>(d, a, b, [](auto x, auto y, auto) { return B::Add(x, y); }); }
SHADER_OPF(OpSub) {
  // b goes in twice to fill MapReg's third operand, so the caller's c is never read.
  MapReg<B, true>(d, a, b, b, [](auto x, auto y, auto) { return B::Sub(x, y); });
}
SHADER_OPF(OpMul) {
  MapReg<B, true>(d, a, b, b, [](auto x, auto y, auto) { return B::Mul(x, y); });
}
SHADER_OPF(OpMax) { MapReg2<B>(d, a, b, [](auto x, auto y, auto) { return B::Max(x, y); }); }
SHADER_OPF(OpMin) { MapReg2<B>(d, a, b, [](auto x, auto y, auto) { return B::Min(x, y); }); }
SHADER_OPF(OpFloor) { MapReg1<B>(d, a, [](auto x, auto, auto) { return B::Floor(x); }); }
// The result is x - floor(x), so negatives wrap upward: -1.25 gives -1.25 + 2 = 0.75.
SHADER_OPF(OpFraction) { MapReg1<B>(d, a, [](auto x, auto, auto) { return Rules<B>::Frac(x); }); }
SHADER_OPF(OpMad) { MapReg<B>(d, a, b, c, [](auto x, auto y, auto z) { return B::Mad(x, y, z); }); }
// x weighs y against z: x = 0.25, y = 8, z = 4 gives 2 + 0.75 * 4 = 5.
SHADER_OPF(OpLerp) { MapReg<B>(d, a, b, c, [](auto x, auto y, auto z) { return Rules<B>::Lerp(x, y, z); }); }
SHADER_OPF(OpSelectNonNegative) {
  // The third operand is the one taken for x >= 0, the second for negative or NaN x: (-1, 2, 5)
  // gives 2.
  MapReg<B>(d, a, b, c, [](auto x, auto y, auto z) { return Rules<B>::SelectNonNegative(x, y, z); });
}
SHADER_OPF(OpStepGreaterEqual) {
  MapReg2<B>(d, a, b, [](auto x, auto y, auto) { return Rules<B>::Sge(x, y); });
}
// With a NaN operand this gives 0.0 while StepGreaterEqual gives 1.0, so the two stay
// complementary.
SHADER_OPF(OpStepLess) { MapReg2<B>(d, a, b, [](auto x, auto y, auto) { return Rules<B>::Slt(x, y); }); }

// At arity 2 MapComp drops c, so these forms never read it.
SHADER_OPF(OpAddComponent) { MapComp<B, 2>(d, a, b, c, [](auto x, auto y, auto) { return B::Add(x, y); }); }
SHADER_OPF(OpSubComponent) { MapComp<B, 2>(d, a, b, c, [](auto x, auto y, auto) { return B::Sub(x, y); }); }
SHADER_OPF(OpMulComponent) { MapComp<B, 2>(d, a, b, c, [](auto x, auto y, auto) { return B::Mul(x, y); }); }
SHADER_OPF(OpMaxComponent) { MapComp<B, 2>(d, a, b, c, [](auto x, auto y, auto) { return B::Max(x, y); }); }
SHADER_OPF(OpMinComponent) { MapComp<B, 2>(d, a, b, c, [](auto x, auto y, auto) { return B::Min(x, y); }); }
SHADER_OPF(OpMadComponent) {
  MapComp<B, 3>(d, a, b, c, [](auto x, auto y, auto z) { return B::Mad(x, y, z); });
}
SHADER_OPF(OpSelectNonNegativeComponent) {
  // Chosen per pixel from that pixel's own x, with the same operand order as the register form.
  MapComp<B, 3>(d, a, b, c, [](auto x, auto y, auto z) { return Rules<B>::SelectNonNegative(x, y, z); });
}

}  // namespace
}  // namespace Tinctor
