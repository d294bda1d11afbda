// Shapes shared by the shader variant families: how a register, a component
// operand and the two accumulator views are read and written in chunks of
// B::W floats. Internal linkage: each variant file gets its own copy.
#pragma once

#include <cstdint>

#include "accumulator_slot.h"
#include "tinctor/kernels/shader/shader_context.h"

namespace Tinctor {
namespace {

// A whole register (or the vector accumulator): 32 / W aligned chunks.
template <class B>
struct RegView {
  static constexpr int N = 32 / B::W;
  static typename B::V Ld(const float* p, int i) { return B::Ld(p + i * B::W); }
  static void St(float* p, int i, typename B::V v) { B::St(p + i * B::W, v); }
};

// One component of each pixel: 8 / W chunks of W pixels.
template <class B>
struct CompView {
  static constexpr int N = 8 / B::W;
  static typename B::V Ld(const float* p, int i) { return B::GatherC(p + i * B::W * 4); }
  static void St(float* p, int i, typename B::V v) { B::ScatterC(p + i * B::W * 4, v); }
};

// The component accumulator: 8 packed floats at the slot's start.
template <class B>
struct PackedView {
  static constexpr int N = 8 / B::W;
  static typename B::V Ld(const float* p, int i) { return B::Ld(p + i * B::W); }
  static void St(float* p, int i, typename B::V v) { B::St(p + i * B::W, v); }
};

// An operand the form does not have.
template <class B>
struct NoView {
  static typename B::V Ld(const float*, int) { return B::Zero(); }
  static void St(float*, int, typename B::V) {}
};

inline float* Acc() { return tShaderAccumulator; }
// The vector accumulator's current value, and where the last writer left it.
inline const float* AccIn() { return tShaderAccumulatorValue; }
inline void AccAt(const float* p) { tShaderAccumulatorValue = p; }

// r = f(a, b, c) chunk by chunk into d1 and d2; every chunk is read before it
// is written, so any operand may be a destination. N chunks.
template <class B, int N, class D1, class D2, class A, class Bv, class C, class F>
inline void Map(float* d1, float* d2, const float* a, const float* b, const float* c, F f) {
#pragma GCC unroll 8
  for (int i = 0; i < N; ++i) {
    const typename B::V r = f(A::Ld(a, i), Bv::Ld(b, i), C::Ld(c, i));
    D1::St(d1, i, r);
    D2::St(d2, i, r);
  }
}

// Element rules, shared by the register, component and accumulator forms.
template <class B>
struct Rules {
  using V = typename B::V;
  static V Abs(V a) { return B::And(a, B::Bits(0x7FFFFFFFu)); }
  static V Neg(V a) { return B::Xor(a, B::Bits(0x80000000u)); }
  static V Sat(V a) { return B::Min(B::Max(a, B::Zero()), B::Set1(1.0f)); }
  static V Frac(V a) { return B::Sub(a, B::Floor(a)); }
  static V Lerp(V a, V b, V c) {
    const V t = B::Sub(B::Set1(1.0f), a);
    const V p = B::Mul(a, b);
    if constexpr (B::kFused) return B::Mad(t, c, p);
    else return B::Add(p, B::Mul(t, c));
  }
  // c where a >= 0 (-0 included), b where a < 0 or NaN.
  static V SelectNonNegative(V a, V b, V c) { return B::Select(B::CmpNle(B::Zero(), a), b, c); }
  static V Sge(V a, V b) { return B::And(B::CmpNlt(a, b), B::Set1(1.0f)); }
  static V Slt(V a, V b) { return B::And(B::CmpLt(a, b), B::Set1(1.0f)); }
};

}  // namespace
}  // namespace Tinctor

// The uniform operand list of the float entries.
#define SHADER_OPF(name)                                                               \
  template <class B>                                                                   \
  inline void name([[maybe_unused]] float* d, [[maybe_unused]] const float* a,         \
                   [[maybe_unused]] const float* b, [[maybe_unused]] const float* c)
#define SHADER_OPT(name)                                                               \
  template <class B>                                                                   \
  inline void name([[maybe_unused]] float* d, [[maybe_unused]] const float* a,         \
                   [[maybe_unused]] const SShaderTextureUnit* u)

// Member definitions in a variant file: SET is the file's set tag.
#define SHADER_DEF_F(entry, impl, B)                                                          \
  void SHADER_MEMBER(entry)(float* d, const float* a, const float* b, const float* c) { \
    impl<B>(d, a, b, c);                                                                      \
  }
#define SHADER_DEF_T(entry, impl, B)                                                             \
  void SHADER_MEMBER(entry)(float* d, const float* a, const SShaderTextureUnit* u) { impl<B>(d, a, u); }
#define SHADER_CAT3(a, b, c) a##b##c
#define SHADER_CAT(a, b, c) SHADER_CAT3(a, b, c)
#define SHADER_MEMBER(entry) SHADER_CAT(ShaderVectorOp_##entry, _, SHADER_SET)
