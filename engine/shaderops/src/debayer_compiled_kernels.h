// The compiled debayer kernels over a vector type V of 8 floats, one lane a
// pixel: included once by each level's unit after it defines V. A mosaic
// pass holds one value in all four components of its registers, so each op
// on a register is the same op on one lane per pixel; every op keeps the
// op table's operand order, and no two are fused.
#pragma once

#include <immintrin.h>

#include <cstdint>

#include "debayer_compiled.h"
#include "tinctor/kernels/shader/shader_context.h"
#include "tinctor/shaderops/shader_executor.h"

namespace Tinctor {
namespace {

enum Site : std::uint8_t { kRed, kBlue, kGreenH, kGreenV };

// The built-in constants the op-table kernels read.
constexpr std::uint32_t kOneReg = 97, kMinusOneReg = 107, kHalfReg = 108, kQuarterReg = 110;
constexpr std::uint32_t kCoordReg = 124, kResultReg = 120;

// p >= 0 ? b : a, as the select op (NaN takes a).
inline V Sel(V p, V a, V b) { return V::Or(V::And(V::NotNonNegative(p), a), V::AndNot(V::NotNonNegative(p), b)); }

inline V Frac(V a) { return V::Sub(a, V::Floor(a)); }

// The texel index the row fetch starts at for coordinate v (one lane of its
// clamp), limit already max(limit, 0).
inline std::int32_t RowIndex(float v, __m128 limit) {
  const __m128 zero = _mm_setzero_ps();
  return _mm_cvttss_si32(_mm_min_ss(_mm_max_ss(_mm_set_ss(v), zero), limit));
}

// The 3x3 neighbourhood as the row fetch reads it from pixel 0's
// coordinates: rows[dy + 1] the row of offset dy, ix[dx + 1] the first
// texel of offset dx. False where the row fetch would not read 8 texels of
// a row.
struct RowTaps {
  const float* rows[3];
  std::int32_t ix[3];
  V At(int dx, int dy) const { return V::Load(rows[dy + 1] + ix[dx + 1]); }
};

inline bool FormRowTaps(const CMvCPUShaderExecutor& e, RowTaps& t) {
  const SShaderTextureUnit* u = e.texturePtr[0];
  if (u->width[0] < 8.0f) return false;
  const float* c = e.registerPtr[kCoordReg];
  const float one = e.componentPtr[4 * kOneReg][0], minusOne = e.componentPtr[4 * kMinusOneReg][0];
  const __m128 zero = _mm_setzero_ps();
  const __m128 limX = _mm_max_ss(_mm_set_ss(u->width[0] - 8.0f), zero);
  const __m128 limY = _mm_max_ss(_mm_set_ss(u->maxNearestY[0]), zero);
  t.ix[0] = RowIndex(c[0] + minusOne, limX);
  t.ix[1] = RowIndex(c[0], limX);
  t.ix[2] = RowIndex(c[0] + one, limX);
  const char* data = reinterpret_cast<const char*>(u->data);
  const std::int64_t stride = u->rowStride[0];
  t.rows[0] = reinterpret_cast<const float*>(data + std::int64_t{RowIndex(c[1] + minusOne, limY)} * stride);
  t.rows[1] = reinterpret_cast<const float*>(data + std::int64_t{RowIndex(c[1], limY)} * stride);
  t.rows[2] = reinterpret_cast<const float*>(data + std::int64_t{RowIndex(c[1] + one, limY)} * stride);
  return true;
}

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
  V::Coords(e.registerPtr[kCoordReg], x, y);
  const V half = V::Set1(e.componentPtr[4 * kHalfReg][0]), quarter = V::Set1(e.componentPtr[4 * kQuarterReg][0]);
  const V px = V::Sub(Frac(V::Mul(V::Floor(x), half)), quarter);
  const V py = V::Sub(Frac(V::Mul(V::Floor(y), half)), quarter);
  const Rgb s0 = SiteColour<S0>(p, g, dRB, h, v), s1 = SiteColour<S1>(p, g, dRB, h, v);
  const Rgb s2 = SiteColour<S2>(p, g, dRB, h, v), s3 = SiteColour<S3>(p, g, dRB, h, v);
  const V r = Sel(py, Sel(px, s0.r, s1.r), Sel(px, s2.r, s3.r));
  const V gg = Sel(py, Sel(px, s0.g, s1.g), Sel(px, s2.g, s3.g));
  const V b = Sel(py, Sel(px, s0.b, s1.b), Sel(px, s2.b, s3.b));
  V::StoreRGBA(e.registerPtr[kResultReg], r, gg, b, V::Set1(e.registerPtr[kOneReg][3]));
}

// Bilinear: green from the cross, the other colour at red and blue sites
// from the diagonals, red and blue at green sites from the row or column.
template <Site S0, Site S1, Site S2, Site S3, ShaderPassFn Table>
void LQKernel(CMvCPUShaderExecutor& e) {
  RowTaps t;
  if (e.opTable[kShaderOpFetchTexelClamped1] != e.opTable[kShaderOpFetchTexelRow1] || !FormRowTaps(e, t)) {
    Table(e);  // clamped fetches: the edges
    return;
  }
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

}  // namespace
}  // namespace Tinctor
