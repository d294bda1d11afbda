// The colour-space kernels with their op sequences compiled in, over a level
// wrapper L of compiled_level.h (each level in a file built with its
// flags): the same arithmetic as the level's op members, in the same
// order, kept in vector registers. Internal linkage: the two levels' copies
// never merge.
#pragma once

#include <immintrin.h>

#include <cstdint>

#include "compiled_level.h"
#include "compiled_logpow.h"
#include "tinctor/kernels/shader/shader_ops.h"
#include "tinctor/shaderops/shader_executor.h"
#include "tinctor/shaderops/shader_passes.h"

namespace Tinctor::colorspace_compiled {

// "MORVEK.ColorSpace"'s LUT stage on register reg (input: units 6 and 7,
// output: 3 and 4), through the op table as its kernel runs it.
void MorvekColorSpaceLut(CMvCPUShaderExecutor& e, bool input, std::uint32_t reg);

namespace {

// body(get): get(i) is packet i of the eight pixels' texels of unit 0 at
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
      body([r0](int i) { return L::LdU(r0 + 4 * L::P * i); });
      return;
    }
    __m128 v = _mm_load_ps(a);
    __m128 lim = _mm_set_ps(0.0f, 0.0f, u->maxNearestY[0], u->width[0] - 8.0f);
    v = _mm_min_ps(_mm_max_ps(v, _mm_setzero_ps()), _mm_max_ps(lim, _mm_setzero_ps()));
    const __m128i c = _mm_cvttps_epi32(v);
    const std::int64_t ix = _mm_cvtsi128_si32(c), iy = _mm_cvtsi128_si32(_mm_shuffle_epi32(c, 1));
    const float* p = reinterpret_cast<const float*>(reinterpret_cast<const char*>(u->data) + ix * 16 +
                                                    iy * std::int64_t{u->rowStride[0]});
    body([p](int i) { return L::LdU(p + 4 * L::P * i); });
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
  body([&t](int i) { return L::Texels(t + L::P * i); });
}

// Component c of constant register reg in every lane.
template <class L>
inline typename L::V Lanes(const CMvCPUShaderExecutor& e, std::uint32_t reg, int c) {
  return L::Set1(e.registerPtr[reg][c]);
}

// A 3x4 matrix by columns from register col0 (column 3 the offsets):
// component j of the result is ((r m0j + oj) + g m1j) + b m2j, the order of
// the kernel's broadcast and multiply-add steps.
template <class L>
struct Matrix {
  typename L::V m[3][4];
  [[gnu::always_inline]] Matrix(const CMvCPUShaderExecutor& e, std::uint32_t col0) {
#pragma GCC unroll 8
    for (int j = 0; j < 3; ++j)
#pragma GCC unroll 8
      for (int k = 0; k < 4; ++k) m[j][k] = Lanes<L>(e, col0 + k, j);
  }
  [[gnu::always_inline]] void Apply(typename L::V v[3]) const {
    typename L::V d[3];
#pragma GCC unroll 8
    for (int j = 0; j < 3; ++j) d[j] = L::Mad(v[2], m[j][2], L::Mad(v[1], m[j][1], L::Mad(v[0], m[j][0], m[j][3])));
#pragma GCC unroll 8
    for (int j = 0; j < 3; ++j) v[j] = d[j];
  }
};

// Without a curve: "ColorSpace" (the matrix of r32..r35) and
// "MORVEK.ColorSpace" with exposure or matrix (r44..r47) on whole pixels,
// which costs fewer shuffles than planes do.
template <class L, bool Exposure, bool HasMatrix, std::uint32_t MatrixCol0>
struct LinearStep {
  using V = typename L::V;
  V exposure, black, c[4];
  [[gnu::always_inline]] explicit LinearStep(const CMvCPUShaderExecutor& e) {
    float* const* r = e.registerPtr;
    exposure = L::Ld(r[66]), black = L::Ld(r[67]);
#pragma GCC unroll 4
    for (int k = 0; k < 4; ++k) c[k] = L::Ld(r[MatrixCol0 + k]);
  }
  [[gnu::always_inline]] void operator()(V p[L::N]) const {
#pragma GCC unroll 8
    for (int i = 0; i < L::N; ++i) {
      V v = p[i];
      if constexpr (Exposure) v = L::Mad(v, exposure, black);
      if constexpr (HasMatrix) {
        V d = L::Mad(L::template Splat<0>(v), c[0], c[3]);
        d = L::Mad(L::template Splat<1>(v), c[1], d);
        v = L::Mad(L::template Splat<2>(v), c[2], d);
      }
      if constexpr (Exposure || HasMatrix) v = L::TakeW(v, p[i]);
      p[i] = v;
    }
  }
};

// Each step over all M planes.
#define CS_EACH _Pragma("GCC unroll 8") for (int j = 0; j < M; ++j)

// The logarithm of each lane of base (component c of r32 in plane c), as
// POW computes it: kept from the last call on this thread while r32 and the
// rounding mode stay the same, like POW's own cache of its base.
template <class L>
struct BaseLog2Cache {
  typename L::V log2[3];
  __m128 base;
  __m128i mode;
  bool valid;
};

// 0.5, -0.5, 1.5 and 0 converted in the current rounding mode: four
// different results for the four modes.
inline __m128i RoundingProbe() {
  __m128 k = _mm_setr_ps(0.5f, -0.5f, 1.5f, 0.0f);
  asm("" : "+x"(k));
  return _mm_cvtps_epi32(k);
}

template <class L>
[[gnu::always_inline]] inline void BaseLog2(const CMvCPUShaderExecutor& e, const typename L::V base[3],
                                           typename L::V log2[3]) {
  static thread_local BaseLog2Cache<L> cache;
  const __m128 b = _mm_load_ps(e.registerPtr[32]);
  const __m128i mode = RoundingProbe();
  const bool hit = cache.valid && _mm_movemask_ps(_mm_cmpeq_ps(b, cache.base)) == 0xF &&
                   _mm_movemask_epi8(_mm_cmpeq_epi32(mode, cache.mode)) == 0xFFFF;
  if (!hit) {
#pragma GCC unroll 8
    for (int c = 0; c < 3; ++c) cache.log2[c] = base[c];
    compiled::Log2OfN<L, 3>(cache.log2);
    cache.base = b, cache.mode = mode, cache.valid = true;
  }
#pragma GCC unroll 8
  for (int c = 0; c < 3; ++c) log2[c] = cache.log2[c];
}

// Curves 1..8 of "MORVEK.ColorSpace": curve Kind, then exposure and black
// level, then the matrix of r44..r47. The eight pixels become M planes (x,
// y and z of each four packets: a quarter fewer powers than on whole
// pixels), each step runs over all of them.
template <class L, int Kind, bool Exposure, bool HasMatrix>
struct CurveStep {
  using V = typename L::V;
  static constexpr int G = L::N / 4, M = 3 * G;
  static constexpr int kCount = Kind == 8 ? 1 : Kind == 2 ? 8 : 7;
  // Plane j holds component j % 3: its constants are that component's.
  V k[kCount][3], log10[3], base[3], exposure[3], black[3], one[3];
  Matrix<L> matrix;
  [[gnu::always_inline]] explicit CurveStep(const CMvCPUShaderExecutor& e) : matrix(e, HasMatrix ? 44 : 0) {
#pragma GCC unroll 8
    for (int c = 0; c < 3; ++c) {
#pragma GCC unroll 8
      for (int i = 0; i < kCount; ++i) k[i][c] = Lanes<L>(e, 33 + i, c);
      base[c] = Lanes<L>(e, 32, c);
      if constexpr (Exposure) exposure[c] = Lanes<L>(e, 66, c), black[c] = Lanes<L>(e, 67, c);
      if constexpr (Kind == 6) one[c] = Lanes<L>(e, 97, c);
    }
    if constexpr (Kind != 8) BaseLog2<L>(e, base, log10);
  }
  [[gnu::always_inline]] void operator()(V p[L::N]) const {
    V w[G], x[M], v[M], b[M];
#pragma GCC unroll 2
    for (int g = 0; g < G; ++g) {
      compiled::Transpose4<L>(p[4 * g], p[4 * g + 1], p[4 * g + 2], p[4 * g + 3]);
      x[3 * g] = p[4 * g], x[3 * g + 1] = p[4 * g + 1], x[3 * g + 2] = p[4 * g + 2], w[g] = p[4 * g + 3];
    }
    const auto K = [&](int i, int j) __attribute__((always_inline)) { return k[i][j % 3]; };
    // 10^t per plane (of v), as POW raises the base.
    const auto exp10 = [&]() __attribute__((always_inline)) {
      CS_EACH v[j] = L::Mul(v[j], log10[j % 3]), b[j] = base[j % 3];
      compiled::Pow2OfN<L, M>(v, b);
    };
    if constexpr (Kind == 1 || Kind == 4 || Kind == 5 || Kind == 7) {
      CS_EACH v[j] = L::Mad(x[j], K(0, j), K(1, j));
      exp10();
      if constexpr (Kind != 1) {
        CS_EACH v[j] = L::Mad(v[j], K(2, j), K(3, j));
      }
    } else if constexpr (Kind == 2) {
      CS_EACH v[j] = L::Mad(x[j], K(0, j), K(1, j));
      exp10();
      CS_EACH v[j] = L::Add(compiled::SelectNonNegative<L>(L::Sub(x[j], K(6, j)), L::Mad(x[j], K(4, j), K(5, j)),
                                                 L::Mad(v[j], K(2, j), K(3, j))),
                            K(7, j));
    } else if constexpr (Kind == 3) {
      CS_EACH v[j] = L::Mad(x[j], K(0, j), K(1, j));
      exp10();
      CS_EACH v[j] = L::Mad(compiled::SelectNonNegative<L>(L::Sub(x[j], K(4, j)), L::Mad(x[j], K(2, j), K(3, j)), v[j]),
                            K(5, j), K(6, j));
    } else if constexpr (Kind == 6) {
      CS_EACH v[j] = L::Mul(L::Sub(x[j], one[j % 3]), K(0, j));
      exp10();
      CS_EACH v[j] = L::Mad(v[j], K(1, j), K(2, j));
    } else {
      CS_EACH v[j] = x[j];
      compiled::Log2OfN<L, M>(v);
      CS_EACH v[j] = L::Mul(K(0, j), v[j]);
      compiled::Pow2OfN<L, M>(v, x);
    }
    if constexpr (Exposure) {
      CS_EACH v[j] = L::Mad(v[j], exposure[j % 3], black[j % 3]);
    }
#pragma GCC unroll 2
    for (int g = 0; g < G; ++g) {
      V q[4] = {v[3 * g], v[3 * g + 1], v[3 * g + 2], w[g]};
      if constexpr (HasMatrix) matrix.Apply(q);
      compiled::Transpose4<L>(q[0], q[1], q[2], q[3]);
#pragma GCC unroll 4
      for (int i = 0; i < 4; ++i) p[4 * g + i] = q[i];
    }
  }
};
#undef CS_EACH

// A kernel: the texels through Step (which keeps each pixel's w) into the
// result. With Luts ("MORVEK.ColorSpace"), the LUT stages its flags name run
// before and after on the values in r1, and w is the source's.
template <class L, class Step, bool Luts>
void Kernel(CMvCPUShaderExecutor& e) {
  using V = typename L::V;
  float* out = e.registerPtr[120];
  const bool inLut = Luts && e.passFlags && e.passFlags[4], outLut = Luts && e.passFlags && e.passFlags[0];
  if (!inLut && !outLut) {
    ForTexels<L>(e, [&e, out](auto get) {
      const Step step(e);
      V v[L::N];
#pragma GCC unroll 8
      for (int i = 0; i < L::N; ++i) v[i] = get(i);
      step(v);
#pragma GCC unroll 8
      for (int i = 0; i < L::N; ++i) L::St(out + 4 * L::P * i, v[i]);
    });
    return;
  }
  // The stages read and write the register bank.
  const Step step(e);
  float* r1 = e.registerPtr[1];
  ForTexels<L>(e, [&](auto get) {
    V s[L::N], v[L::N];
    for (int i = 0; i < L::N; ++i) s[i] = get(i), L::St(r1 + 4 * L::P * i, s[i]);
    if (inLut) MorvekColorSpaceLut(e, true, 1);
    for (int i = 0; i < L::N; ++i) v[i] = L::Ld(r1 + 4 * L::P * i);
    step(v);
    if (outLut) {
      for (int i = 0; i < L::N; ++i) L::St(r1 + 4 * L::P * i, v[i]);
      MorvekColorSpaceLut(e, false, 1);
      for (int i = 0; i < L::N; ++i) v[i] = L::Ld(r1 + 4 * L::P * i);
    }
    for (int i = 0; i < L::N; ++i) L::St(out + 4 * L::P * i, L::TakeW(v[i], s[i]));
  });
}

template <class L>
ShaderPassFn ColorSpace() {
  return &Kernel<L, LinearStep<L, false, true, 32>, false>;
}

template <class L, int Kind>
ShaderPassFn MorvekFor(bool exposure, bool matrix) {
  if constexpr (Kind == 0) {
    if (exposure)
      return matrix ? &Kernel<L, LinearStep<L, true, true, 44>, true> : &Kernel<L, LinearStep<L, true, false, 44>, true>;
    return matrix ? &Kernel<L, LinearStep<L, false, true, 44>, true> : &Kernel<L, LinearStep<L, false, false, 44>, true>;
  } else {
    if (exposure)
      return matrix ? &Kernel<L, CurveStep<L, Kind, true, true>, true> : &Kernel<L, CurveStep<L, Kind, true, false>, true>;
    return matrix ? &Kernel<L, CurveStep<L, Kind, false, true>, true> : &Kernel<L, CurveStep<L, Kind, false, false>, true>;
  }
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
