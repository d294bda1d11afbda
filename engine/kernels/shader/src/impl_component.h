// Component operations (copy, sign, floor, fraction, steps, reciprocals)
// and the two broadcast reciprocals.
#pragma once

#include "impl_arith.h"

namespace Tinctor {
namespace {

// Applies one scalar function to the addressed component of eight pixels, four floats apart. The
// plain forms hand a lambda to MapComp, whose count (1 or 2) matches how many of the lambda's
// three values the operation uses. The broadcast forms go through BroadcastOf, which computes the
// eight results first and then fills whole pixels with them.
SHADER_OPF(OpMoveComponent) { MapComp<B, 1>(d, a, b, c, [](auto x, auto, auto) { return x; }); }
SHADER_OPF(OpAbsComponent) { MapComp<B, 1>(d, a, b, c, [](auto x, auto, auto) { return Rules<B>::Abs(x); }); }
SHADER_OPF(OpNegateComponent) {
  MapComp<B, 1>(d, a, b, c, [](auto x, auto, auto) { return Rules<B>::Neg(x); });
}
SHADER_OPF(OpFloorComponent) { MapComp<B, 1>(d, a, b, c, [](auto x, auto, auto) { return B::Floor(x); }); }
SHADER_OPF(OpFractionComponent) {
  MapComp<B, 1>(d, a, b, c, [](auto x, auto, auto) { return Rules<B>::Frac(x); });
}
SHADER_OPF(OpStepGreaterEqualComponent) {
  MapComp<B, 2>(d, a, b, c, [](auto x, auto y, auto) { return Rules<B>::Sge(x, y); });
}
SHADER_OPF(OpStepLessComponent) {
  MapComp<B, 2>(d, a, b, c, [](auto x, auto y, auto) { return Rules<B>::Slt(x, y); });
}
// A real division, not the approximate B::Rcp that the logarithm code uses.
SHADER_OPF(OpRcpComponent) {
  MapComp<B, 1>(d, a, b, c, [](auto x, auto, auto) { return B::Div(B::Set1(1.0f), x); });
}
SHADER_OPF(OpRsqComponent) {
  MapComp<B, 1>(d, a, b, c, [](auto x, auto, auto) { return B::Div(B::Set1(1.0f), B::Sqrt(x)); });
}

// dst register := (r, r, r, r) per pixel, r computed four (or eight) at a time.
template <class B, class F>
inline void BroadcastOf(float* d, const float* a, F f) {
  // Holds all eight results before the first store, so dst may be the register a points into.
  alignas(32) float r[8];
  for (int i = 0; i < 8 / B::W; ++i) B::St(r + i * B::W, f(B::GatherC(a + 4 * i * B::W)));
  if constexpr (B::W == 8) {
    // Results 2j and 2j + 1 fill one vector: j = 1 writes pixels 2 and 3 from r[2] and r[3].
    for (int j = 0; j < 4; ++j) B::St(d + 8 * j, B::PairBroadcast(r[2 * j], r[2 * j + 1]));
  } else {
    for (int k = 0; k < 8; ++k) B::St(d + 4 * k, B::Set1(r[k]));
  }
}
SHADER_OPF(OpRcpBroadcast) { BroadcastOf<B>(d, a, [](auto x) { return B::Div(B::Set1(1.0f), x); }); }
SHADER_OPF(OpRsqBroadcast) {
  BroadcastOf<B>(d, a, [](auto x) { return B::Div(B::Set1(1.0f), B::Sqrt(x)); });
}

}  // namespace
}  // namespace Tinctor
