// The colour-space kernels with their op sequences compiled in, over a lane
// backend L (one per built-in op level, each in a file built with that
// level's flags): the same arithmetic as the level's op members, in the same
// order, kept in vector registers. Internal linkage: the two levels' copies
// never merge.
#pragma once

#include <immintrin.h>

#include <cstdint>

#include "tinctor/kernels/shader/shader_ops.h"
#include "tinctor/shaderops/shader_executor.h"
#include "tinctor/shaderops/shader_passes.h"

namespace Tinctor::colorspace_compiled {
namespace {

// body(i, texels) for each packet i of the eight pixels' texels of unit 0 at
// the coordinates of r124 (pixels i * L::P .. (i + 1) * L::P - 1): the
// whole-row fetch where the run has swapped it in, else the clamped nearest
// fetch.
template <class L, class Body>
[[gnu::always_inline]] inline void ForTexels(CMvCPUShaderExecutor& e, Body body) {
  const SShaderTextureUnit* u = e.texturePtr[0];
  const float* a = e.registerPtr[124];
  if (e.opTable[kShaderOpFetchTexelClamped4] == e.opTable[kShaderOpFetchTexelRow4]) {
    if (u->width[0] < 8.0f) {
      // A narrow texture repeats its last texel: the member does that.
      float* r0 = e.registerPtr[0];
      e.Op<ShaderTexOpFn>(kShaderOpFetchTexelRow4)(r0, a, u);
      for (int i = 0; i < L::N; ++i) body(i, L::LdU(r0 + 4 * L::P * i));
      return;
    }
    __m128 v = _mm_load_ps(a);
    __m128 lim = _mm_set_ps(0.0f, 0.0f, u->maxNearestY[0], u->width[0] - 8.0f);
    v = _mm_min_ps(_mm_max_ps(v, _mm_setzero_ps()), _mm_max_ps(lim, _mm_setzero_ps()));
    const __m128i c = _mm_cvttps_epi32(v);
    const std::int64_t ix = _mm_cvtsi128_si32(c), iy = _mm_cvtsi128_si32(_mm_shuffle_epi32(c, 1));
    const float* p = reinterpret_cast<const float*>(reinterpret_cast<const char*>(u->data) + ix * 16 +
                                                    iy * std::int64_t{u->rowStride[0]});
#pragma GCC unroll 8
    for (int i = 0; i < L::N; ++i) body(i, L::LdU(p + 4 * L::P * i));
    return;
  }
  const __m128 lim = _mm_setr_ps(u->maxNearestX[0], u->maxNearestY[0], 0, 0);
  const float* t[8];
#pragma GCC unroll 8
  for (int k = 0; k < 8; ++k) {
    const __m128 v = _mm_min_ps(_mm_max_ps(_mm_load_ps(a + 4 * k), _mm_setzero_ps()), lim);
    const __m128i c = _mm_cvttps_epi32(v);
    const std::int64_t ix = _mm_cvtsi128_si32(c), iy = _mm_extract_epi32(c, 1);
    t[k] = reinterpret_cast<const float*>(reinterpret_cast<const char*>(u->data) + ix * 16 +
                                          iy * std::int64_t{u->rowStride[0]});
  }
#pragma GCC unroll 8
  for (int i = 0; i < L::N; ++i) body(i, L::Texels(t + L::P * i));
}

// log2 and 2^y as the level's POW member computes them.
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
  const V p = B::Mad(B::Mad(B::Set1(-0.789580286f), z, B::Set1(16.3866653f)), z, B::Set1(-64.1409988f));
  const V q = B::Mad(B::Mad(B::Set1(-35.6722794f), z, B::Set1(312.093781f)), z, B::Set1(-769.691956f));
  const V log2e = B::Set1(1.44269502f);
  const V r = B::Mul(B::Mul(B::Mul(z, p), B::Rcp(q)), s);
  return B::Mad(r, log2e, B::Mad(s, log2e, e));
}

template <class B>
inline typename B::V Pow2Of(typename B::V y, typename B::V a) {
  using V = typename B::V;
  y = B::Min(y, B::Set1(127.499992f));
  y = B::Max(y, B::Set1(-127.499992f));
  const V t = B::Add(y, B::Set1(0.5f));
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

// c where a >= 0 (-0 included), b where a < 0 or NaN.
template <class L>
inline typename L::V SelectNonNegative(typename L::V a, typename L::V b, typename L::V c) {
  return L::Select(L::CmpNle(L::Zero(), a), b, c);
}

// The matrix of columns c[0..3] (offsets in c[3]) times v.rgb.
template <class L>
inline typename L::V Matrix(typename L::V v, const typename L::V c[4]) {
  typename L::V d = L::Mad(L::template Splat<0>(v), c[0], c[3]);
  d = L::Mad(L::template Splat<1>(v), c[1], d);
  return L::Mad(L::template Splat<2>(v), c[2], d);
}

template <class L>
void ColorSpaceKernel(CMvCPUShaderExecutor& e) {
  using V = typename L::V;
  float* const* r = e.registerPtr;
  const V c[4] = {L::Ld(r[32]), L::Ld(r[33]), L::Ld(r[34]), L::Ld(r[35])};
  float* out = r[120];
  ForTexels<L>(e, [&](int i, V s) { L::St(out + 4 * L::P * i, L::TakeW(Matrix<L>(s, c), s)); });
}

// "MORVEK.ColorSpace" without LUT stages: curve Kind, then exposure and
// black level, then the matrix. Only x, y and z reach the result (w is the
// source's), so every step runs on whole pixels.
template <class L, int Kind, bool Exposure, bool HasMatrix>
void MorvekKernel(CMvCPUShaderExecutor& e) {
  using V = typename L::V;
  float* const* r = e.registerPtr;
  V k[8];
  for (int i = 0; i < 8; ++i) k[i] = L::Ld(r[33 + i]);
  const V base = L::Ld(r[32]);
  // The base 10's logarithm, which POW computes for every call.
  const V log10 = Kind >= 1 && Kind <= 7 ? Log2Of<L>(base) : L::Zero();
  const auto exp10 = [&](V t) { return Pow2Of<L>(L::Mul(t, log10), base); };
  const V exposure = L::Ld(r[66]), black = L::Ld(r[67]), one = L::Ld(r[97]);
  const V cols[4] = {L::Ld(r[44]), L::Ld(r[45]), L::Ld(r[46]), L::Ld(r[47])};
  float* out = r[120];
  ForTexels<L>(e, [&](int i, V s) {
    V v = s;
    if constexpr (Kind == 1) {
      v = exp10(L::Mad(v, k[0], k[1]));
    } else if constexpr (Kind == 2) {
      const V l = L::Mad(exp10(L::Mad(v, k[0], k[1])), k[2], k[3]);
      const V lin = L::Mad(v, k[4], k[5]);
      v = L::Add(SelectNonNegative<L>(L::Sub(v, k[6]), lin, l), k[7]);
    } else if constexpr (Kind == 3) {
      const V l = exp10(L::Mad(v, k[0], k[1]));
      const V lin = L::Mad(v, k[2], k[3]);
      v = L::Mad(SelectNonNegative<L>(L::Sub(v, k[4]), lin, l), k[5], k[6]);
    } else if constexpr (Kind == 4 || Kind == 5 || Kind == 7) {
      v = L::Mad(exp10(L::Mad(v, k[0], k[1])), k[2], k[3]);
    } else if constexpr (Kind == 6) {
      v = L::Mad(exp10(L::Mul(L::Sub(v, one), k[0])), k[1], k[2]);
    } else if constexpr (Kind == 8) {
      v = Pow2Of<L>(L::Mul(k[0], Log2Of<L>(v)), v);
    }
    if constexpr (Exposure) v = L::Mad(v, exposure, black);
    if constexpr (HasMatrix) v = Matrix<L>(v, cols);
    if constexpr (Kind != 0 || Exposure || HasMatrix) v = L::TakeW(v, s);
    L::St(out + 4 * L::P * i, v);
  });
}

template <class L, int Kind>
ShaderPassFn MorvekFor(bool exposure, bool matrix) {
  if (exposure)
    return matrix ? &MorvekKernel<L, Kind, true, true> : &MorvekKernel<L, Kind, true, false>;
  return matrix ? &MorvekKernel<L, Kind, false, true> : &MorvekKernel<L, Kind, false, false>;
}

template <class L>
ShaderPassFn Morvek(std::uint32_t kind, bool exposure, bool matrix) {
  switch (kind) {
    case 0: return MorvekFor<L, 0>(exposure, matrix);
    case 1: return MorvekFor<L, 1>(exposure, matrix);
    case 2: return MorvekFor<L, 2>(exposure, matrix);
    case 3: return MorvekFor<L, 3>(exposure, matrix);
    case 4: return MorvekFor<L, 4>(exposure, matrix);
    case 5: return MorvekFor<L, 5>(exposure, matrix);
    case 6: return MorvekFor<L, 6>(exposure, matrix);
    case 7: return MorvekFor<L, 7>(exposure, matrix);
    default: return MorvekFor<L, 8>(exposure, matrix);
  }
}

}  // namespace
}  // namespace Tinctor::colorspace_compiled
