// The compiled debayer kernels over V, eight floats of one level, one lane a
// pixel (compiled::Lanes8 of compiled_level.h), and Layout, that level's
// moves between pixels and planes: included once by each level's unit after
// it defines both. These
// passes hold one value in all four components of their registers, so each
// op on a register is the same op on one lane per pixel; every op keeps the
// op table's order and operand order, and V::Mad fuses only where that
// level's table does.
#pragma once

#include <immintrin.h>

#include <cstdint>

#include "compiled_level.h"
#include "debayer_compiled.h"
#include "tinctor/kernels/shader/shader_context.h"
#include "tinctor/shaderops/shader_executor.h"

namespace Tinctor {
namespace {

enum Site : std::uint8_t { kRed, kBlue, kGreenH, kGreenV };

// The built-in constants the op-table kernels read.
constexpr std::uint32_t kOneReg = 97, kMinusOneReg = 107, kHalfReg = 108, kQuarterReg = 110;
constexpr std::uint32_t kCoordReg = 124, kResultReg = 120;

// Components x and y of the 8 pixels of a register.
inline void Coords(const float* r, V& x, V& y) {
  V z, w;
  Layout::Texels(r, x, y, z, w);
}

// p >= 0 ? b : a, as the select op (NaN takes a).
inline V Sel(V p, V a, V b) { return compiled::SelectNonNegative<V>(p, a, b); }

inline V Frac(V a) { return V::Sub(a, V::Floor(a)); }

// The texel index the row fetch starts at for coordinate v (one lane of its
// clamp), limit already max(limit, 0).
inline std::int32_t RowIndex(float v, __m128 limit) {
  const __m128 zero = _mm_setzero_ps();
  return _mm_cvttss_si32(_mm_min_ss(_mm_max_ss(_mm_set_ss(v), zero), limit));
}

// The (2R + 1)^2 neighbourhood as the row fetch reads it from pixel 0's
// coordinates: rows[dy + R] the row of offset dy, ix[dx + R] the first
// texel of offset dx.
template <int R>
struct RowTaps {
  const float* rows[2 * R + 1];
  std::int32_t ix[2 * R + 1];  // in floats
  V At(int dx, int dy) const { return V::LdU(rows[dy + R] + ix[dx + R]); }
  void Texels(int dx, int dy, V& x, V& y, V& z, V& w) const { Layout::Texels(rows[dy + R] + ix[dx + R], x, y, z, w); }
};

// The built-in constant the kernels add for an offset k (|k| <= 2).
inline float OffsetConstant(const CMvCPUShaderExecutor& e, int k) {
  constexpr std::uint32_t regs[5] = {101, kMinusOneReg, 0, kOneReg, 98};  // -2, -1, -, 1, 2
  return e.componentPtr[4 * regs[k + 2]][0];
}

// offX[k + R], offY[k + R]: the constants the kernel adds to x and y for
// offset k (none at k = 0). False where the row fetch would not read 8
// texels of a row.
template <int R, int TexelFloats = 1>
inline bool FormRowTaps(const CMvCPUShaderExecutor& e, RowTaps<R>& t, const float* offX, const float* offY) {
  const SShaderTextureUnit* u = e.texturePtr[0];
  if (u->width[0] < 8.0f) return false;
  const float* c = e.registerPtr[kCoordReg];
  const __m128 zero = _mm_setzero_ps();
  const __m128 limX = _mm_max_ss(_mm_set_ss(u->width[0] - 8.0f), zero);
  const __m128 limY = _mm_max_ss(_mm_set_ss(u->maxNearestY[0]), zero);
  const char* data = reinterpret_cast<const char*>(u->data);
  const std::int64_t stride = u->rowStride[0];
  for (int k = -R; k <= R; ++k) {
    // No offset adds nothing, as the kernels add none.
    const float x = k ? c[0] + offX[k + R] : c[0], y = k ? c[1] + offY[k + R] : c[1];
    t.ix[k + R] = TexelFloats * RowIndex(x, limX);
    t.rows[k + R] = reinterpret_cast<const float*>(data + std::int64_t{RowIndex(y, limY)} * stride);
  }
  return true;
}

// The same neighbourhood as the clamped fetch reads it: each pixel's own
// coordinates plus the offset, limited to [0, size - 0.501] (max first, so
// NaN gives 0), truncated.
template <int R, int TexelFloats = 1>
struct ClampedTaps {
  const char* data;
  std::int64_t stride;
  alignas(32) std::int32_t ix[2 * R + 1][8];  // in texels
  alignas(32) std::int32_t iy[2 * R + 1][8];
  const float* Texel(int dx, int dy, int j) const {
    return reinterpret_cast<const float*>(data + std::int64_t{ix[dx + R][j]} * (4 * TexelFloats) +
                                          std::int64_t{iy[dy + R][j]} * stride);
  }
  V At(int dx, int dy) const {
    alignas(32) float v[8];
    for (int j = 0; j < 8; ++j) v[j] = *Texel(dx, dy, j);
    return V::LdU(v);
  }
  void Texels(int dx, int dy, V& x, V& y, V& z, V& w) const {
    alignas(32) float v[32];
    for (int j = 0; j < 8; ++j)
      for (int c = 0; c < 4; ++c) v[4 * j + c] = Texel(dx, dy, j)[c];
    Layout::Texels(v, x, y, z, w);
  }
};

template <int R, int TexelFloats>
inline void FormClampedTaps(const CMvCPUShaderExecutor& e, ClampedTaps<R, TexelFloats>& t, const float* offX,
                            const float* offY) {
  const SShaderTextureUnit* u = e.texturePtr[0];
  t.data = reinterpret_cast<const char*>(u->data);
  t.stride = u->rowStride[0];
  V x, y;
  Coords(e.registerPtr[kCoordReg], x, y);
  const V limX = V::Set1(u->maxNearestX[0]), limY = V::Set1(u->maxNearestY[0]);
  for (int k = -R; k <= R; ++k) {
    V::Index(k ? V::Add(x, V::Set1(offX[k + R])) : x, limX, t.ix[k + R]);
    V::Index(k ? V::Add(y, V::Set1(offY[k + R])) : y, limY, t.iy[k + R]);
  }
}

// Runs body over the row fetches' taps where the run has put them in the
// table (interior blocks), else over the clamped fetches' taps.
template <int R, int TexelFloats, class Body>
inline void WithTaps(const CMvCPUShaderExecutor& e, const float* offX, const float* offY, ShaderPassFn table,
                     Body body) {
  const bool rows = TexelFloats == 1 ? e.opTable[kShaderOpFetchTexelClamped1] == e.opTable[kShaderOpFetchTexelRow1]
                                     : e.opTable[kShaderOpFetchTexelClamped4] == e.opTable[kShaderOpFetchTexelRow4];
  if (rows) {
    RowTaps<R> t;
    if (!FormRowTaps<R, TexelFloats>(e, t, offX, offY)) {
      table(const_cast<CMvCPUShaderExecutor&>(e));  // a row narrower than a block
      return;
    }
    body(t);
    return;
  }
  ClampedTaps<R, TexelFloats> t;
  FormClampedTaps(e, t, offX, offY);
  body(t);
}

// The offsets of the mosaic passes, from the built-in constants.
template <int R>
struct BuiltInOffsets {
  float off[2 * R + 1];
  explicit BuiltInOffsets(const CMvCPUShaderExecutor& e) {
    for (int k = -R; k <= R; ++k) off[k + R] = k ? OffsetConstant(e, k) : 0.0f;
  }
};

struct Rgb {
  V r, g, b;
};

// (R, G, B) of a site from the centre and the estimates around it.
template <Site S>
inline Rgb SiteColour(V p, V g, V dRB, V h, V v) {
  if constexpr (S == kRed) return {p, g, dRB};
  if constexpr (S == kBlue) return {dRB, g, p};
  if constexpr (S == kGreenH) return {h, p, v};
  return {v, p, h};
}

// r120 = the colour of each pixel's site: the sites at (even, even), (odd,
// even), (even, odd), (odd, odd) by the parity of the pixel's coordinates.
template <Site S0, Site S1, Site S2, Site S3>
inline void Compose(CMvCPUShaderExecutor& e, V p, V g, V dRB, V h, V v) {
  V x, y;
  Coords(e.registerPtr[kCoordReg], x, y);
  const V half = V::Set1(e.componentPtr[4 * kHalfReg][0]), quarter = V::Set1(e.componentPtr[4 * kQuarterReg][0]);
  const V px = V::Sub(Frac(V::Mul(V::Floor(x), half)), quarter);
  const V py = V::Sub(Frac(V::Mul(V::Floor(y), half)), quarter);
  const Rgb s0 = SiteColour<S0>(p, g, dRB, h, v), s1 = SiteColour<S1>(p, g, dRB, h, v);
  const Rgb s2 = SiteColour<S2>(p, g, dRB, h, v), s3 = SiteColour<S3>(p, g, dRB, h, v);
  const V r = Sel(py, Sel(px, s0.r, s1.r), Sel(px, s2.r, s3.r));
  const V gg = Sel(py, Sel(px, s0.g, s1.g), Sel(px, s2.g, s3.g));
  const V b = Sel(py, Sel(px, s0.b, s1.b), Sel(px, s2.b, s3.b));
  Layout::StoreRGBA(e.registerPtr[kResultReg], r, gg, b, V::Set1(e.registerPtr[kOneReg][3]));
}

// Bilinear: green from the cross, the other colour at red and blue sites
// from the diagonals, red and blue at green sites from the row or column.
template <Site S0, Site S1, Site S2, Site S3, ShaderPassFn Table>
void LQKernel(CMvCPUShaderExecutor& e) {
  const BuiltInOffsets<1> o(e);
  WithTaps<1, 1>(e, o.off, o.off, Table, [&](const auto& t) {
    const V half = V::Set1(e.componentPtr[4 * kHalfReg][0]), quarter = V::Set1(e.componentPtr[4 * kQuarterReg][0]);
    const V p = t.At(0, 0);
    const V we = V::Add(t.At(-1, 0), t.At(1, 0));
    const V sn = V::Add(t.At(0, 1), t.At(0, -1));
    const V h = V::Mul(we, half), v = V::Mul(sn, half);
    const V cross = V::Add(V::Mul(we, quarter), V::Mul(sn, quarter));
    V diag = V::Add(t.At(-1, 1), t.At(-1, -1));
    diag = V::Add(diag, t.At(1, -1));
    diag = V::Add(diag, t.At(1, 1));
    diag = V::Mul(diag, quarter);
    Compose<S0, S1, S2, S3>(e, p, cross, diag, h, v);
  });
}

// The 5x5 gradient-corrected filters: green at red and blue sites, the
// other colour at red and blue sites, red and blue at green sites along and
// across the row.
template <Site S0, Site S1, Site S2, Site S3, ShaderPassFn Table>
void SQKernel(CMvCPUShaderExecutor& e) {
  const BuiltInOffsets<2> o(e);
  WithTaps<2, 1>(e, o.off, o.off, Table, [&](const auto& t) {
    const auto k = [&](std::uint32_t reg, std::uint32_t comp) { return V::Set1(e.componentPtr[4 * reg + comp][0]); };
    const V half = k(kHalfReg, 0), quarter = k(kQuarterReg, 0), sixteenth = k(111, 0);
    const V far = k(38, 0), farD = k(43, 0);
    const V p = t.At(0, 0);
    const V hp = V::Add(t.At(-1, 0), t.At(1, 0));
    const V vp = V::Add(t.At(0, 1), t.At(0, -1));
    V diag = V::Add(t.At(-1, 1), t.At(-1, -1));
    diag = V::Add(diag, t.At(1, -1));
    diag = V::Add(diag, t.At(1, 1));
    const V vp2 = V::Add(t.At(0, 2), t.At(0, -2));
    const V hp2 = V::Add(t.At(-2, 0), t.At(2, 0));
    V g = V::Mul(V::Add(hp, vp), quarter);
    g = V::Mad(V::Add(vp2, hp2), far, g);
    g = V::Mad(p, k(44, 0), g);
    V dRB = V::Mul(diag, quarter);
    dRB = V::Mad(V::Add(vp2, hp2), farD, dRB);
    dRB = V::Mad(p, k(44, 3), dRB);
    const V pg = k(44, 1);
    V h = V::Mul(hp, half);
    h = V::Mad(diag, far, h);
    h = V::Mad(vp2, sixteenth, h);
    h = V::Mad(hp2, far, h);
    h = V::Mad(p, pg, h);
    V v = V::Mul(vp, half);
    v = V::Mad(diag, far, v);
    v = V::Mad(vp2, far, v);
    v = V::Mad(hp2, sixteenth, v);
    v = V::Mad(p, pg, v);
    Compose<S0, S1, S2, S3>(e, p, g, dRB, h, v);
  });
}

// The first gradient-corrected pass: green at every site (the vertical,
// horizontal or mean estimate by the gradients) where the site is not
// green, and the site's pattern codes: (s, G, x code, y code).
template <bool CG, ShaderPassFn Table>
void HQFirstKernel(CMvCPUShaderExecutor& e) {
  const float* c32 = e.registerPtr[32];
  const float* c34 = e.registerPtr[34];
  // The pass adds (0, 1, -1, 0) and (0, 2, -2, 0) by component.
  const float off[5] = {c34[2], c32[2], 0.0f, c32[1], c34[1]};
  WithTaps<2, 1>(e, off, off, Table, [&](const auto& t) {
    const auto k = [&](std::uint32_t reg, std::uint32_t comp) { return V::Set1(e.componentPtr[4 * reg + comp][0]); };
    const V half = k(kHalfReg, 0), quarter = k(kQuarterReg, 0);
    const V s = t.At(0, 0);
    const V y1 = t.At(0, 1), ym1 = t.At(0, -1), y2 = t.At(0, 2), ym2 = t.At(0, -2);
    const V xm1 = t.At(-1, 0), x1 = t.At(1, 0), xm2 = t.At(-2, 0), x2 = t.At(2, 0);
    const V s2 = V::Mul(s, k(98, 0));
    const V lv = V::Sub(V::Sub(s2, y2), ym2);
    const V gV = V::Mad(lv, quarter, V::Mul(V::Add(y1, ym1), half));
    const V lh = V::Sub(V::Sub(s2, xm2), x2);
    const V gH = V::Mad(lh, quarter, V::Mul(V::Add(xm1, x1), half));
    const V dV = V::Add(V::Abs(V::Sub(y1, ym1)), V::Abs(lv));
    const V dH = V::Add(V::Abs(V::Sub(xm1, x1)), V::Abs(lh));
    V sum = V::Add(y2, y1);
    sum = V::Add(sum, xm2);
    sum = V::Add(sum, xm1);
    sum = V::Add(sum, ym2);
    sum = V::Add(sum, ym1);
    sum = V::Add(sum, x2);
    sum = V::Add(sum, x1);
    const V threshold = V::Mul(sum, k(36, 0));
    const V dd = V::Sub(dV, dH);
    V g = Sel(dd, gV, gH);
    g = Sel(V::Sub(V::Abs(dd), threshold), V::Mul(V::Add(gV, gH), half), g);
    V x, y;
    Coords(e.registerPtr[kCoordReg], x, y);
    const V px = Frac(V::Mul(V::Floor(x), half)), py = Frac(V::Mul(V::Floor(y), half));
    const V d = V::Sub(px, py);
    const V agree = V::Add(V::Mul(d, d), k(37, 0));
    const V green = CG ? Sel(agree, g, s) : Sel(agree, s, g);
    const V xCode = CG ? V::Sub(quarter, px) : V::Sub(px, quarter);
    Layout::StoreRGBA(e.registerPtr[kResultReg], s, green, xCode, V::Sub(py, quarter));
  });
}

// The second pass: red and blue from the colour differences (s - G) of the
// neighbours, by the site's codes; "BR" puts the first in red, "RB" in blue.
template <bool BR, ShaderPassFn Table>
void HQSecondKernel(CMvCPUShaderExecutor& e) {
  const float* c32 = e.registerPtr[32];
  const float* c34 = e.registerPtr[34];
  // The pass adds (-1, -1, 0, 0) and (1, 1, -1, -1): x from x, y from y.
  const float offX[3] = {c32[0], 0.0f, c34[0]}, offY[3] = {c32[1], 0.0f, c34[1]};
  WithTaps<1, 4>(e, offX, offY, Table, [&](const auto& t) {
    const auto k = [&](std::uint32_t reg, std::uint32_t comp) { return V::Set1(e.componentPtr[4 * reg + comp][0]); };
    const V half = k(kHalfReg, 0), quarter = k(kQuarterReg, 0);
    V s, G, z, w;
    t.Texels(0, 0, s, G, z, w);
    const auto diff = [&](int dx, int dy) {
      V a, b, unusedZ, unusedW;
      t.Texels(dx, dy, a, b, unusedZ, unusedW);
      return V::Sub(a, b);
    };
    const V dW = diff(-1, 0), dE = diff(1, 0), dN = diff(0, -1), dS = diff(0, 1);
    const V dNW = diff(-1, -1), dNE = diff(1, -1), dSW = diff(-1, 1), dSE = diff(1, 1);
    const V h = V::Sat(V::Add(V::Mul(V::Add(dW, dE), half), G));
    const V v = V::Sat(V::Add(V::Mul(V::Add(dN, dS), half), G));
    const V d = V::Sat(V::Mad(V::Add(V::Add(V::Add(dNW, dNE), dSW), dSE), quarter, G));
    const V first = Sel(w, Sel(z, v, d), Sel(z, s, h));
    const V second = Sel(w, Sel(z, h, s), Sel(z, d, v));
    const V one = V::Set1(e.registerPtr[kOneReg][3]);
    Layout::StoreRGBA(e.registerPtr[kResultReg], BR ? first : second, G, BR ? second : first, one);
  });
}

inline ShaderPassFn SelectLQ(std::uint32_t pattern) {
  switch (pattern) {
    case 1: return &LQKernel<kGreenV, kBlue, kRed, kGreenH, &CpuShaderKernel_LQDeBayerGBRG>;
    case 2: return &LQKernel<kBlue, kGreenV, kGreenH, kRed, &CpuShaderKernel_LQDeBayerBGGR>;
    case 3: return &LQKernel<kRed, kGreenH, kGreenV, kBlue, &CpuShaderKernel_LQDeBayerRGGB>;
    case 4: return &LQKernel<kGreenH, kRed, kBlue, kGreenV, &CpuShaderKernel_LQDeBayerGRBG>;
    default: return nullptr;
  }
}

inline ShaderPassFn SelectSQ(std::uint32_t pattern) {
  switch (pattern) {
    case 1: return &SQKernel<kGreenV, kBlue, kRed, kGreenH, &CpuShaderKernel_SQDeBayerGBRG>;
    case 2: return &SQKernel<kBlue, kGreenV, kGreenH, kRed, &CpuShaderKernel_SQDeBayerBGGR>;
    case 3: return &SQKernel<kRed, kGreenH, kGreenV, kBlue, &CpuShaderKernel_SQDeBayerRGGB>;
    case 4: return &SQKernel<kGreenH, kRed, kBlue, kGreenV, &CpuShaderKernel_SQDeBayerGRBG>;
    default: return nullptr;
  }
}

// 0 "HQDeBayerCG", 1 "HQDeBayerGC", 2 "HQDeBayerBR", 3 "HQDeBayerRB".
inline ShaderPassFn SelectHQ(std::uint32_t pass) {
  switch (pass) {
    case 0: return &HQFirstKernel<true, &CpuShaderKernel_HQDeBayerCG>;
    case 1: return &HQFirstKernel<false, &CpuShaderKernel_HQDeBayerGC>;
    case 2: return &HQSecondKernel<true, &CpuShaderKernel_HQDeBayerBR>;
    case 3: return &HQSecondKernel<false, &CpuShaderKernel_HQDeBayerRB>;
    default: return nullptr;
  }
}

}  // namespace
}  // namespace Tinctor
