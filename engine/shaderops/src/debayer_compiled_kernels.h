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

// The 3x3 neighbourhood's rows as the row fetch reads them: t[dy + 1][dx + 1]
// starts the 8 texels of tap (dx, dy). False where the row fetch would not
// read 8 texels of a row.
inline bool RowTaps(const CMvCPUShaderExecutor& e, const float* t[3][3]) {
  const SShaderTextureUnit* u = e.texturePtr[0];
  if (u->width[0] < 8.0f) return false;
  const float* c = e.registerPtr[kCoordReg];
  const float one = e.componentPtr[4 * kOneReg][0], minusOne = e.componentPtr[4 * kMinusOneReg][0];
  const __m128 zero = _mm_setzero_ps();
  const __m128 limX = _mm_max_ss(_mm_set_ss(u->width[0] - 8.0f), zero);
  const __m128 limY = _mm_max_ss(_mm_set_ss(u->maxNearestY[0]), zero);
  const std::int32_t ix[3] = {RowIndex(c[0] + minusOne, limX), RowIndex(c[0], limX), RowIndex(c[0] + one, limX)};
  const std::int32_t iy[3] = {RowIndex(c[1] + minusOne, limY), RowIndex(c[1], limY), RowIndex(c[1] + one, limY)};
  const char* data = reinterpret_cast<const char*>(u->data);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x)
      t[y][x] = reinterpret_cast<const float*>(data + std::int64_t{ix[x]} * 4 + std::int64_t{iy[y]} * std::int64_t{u->rowStride[0]});
  return true;
}

// (R, G, B) of a site from the centre and the estimates around it.
template <Site S>
inline void SiteColour(V p, V g, V dRB, V h, V v, V out[3]) {
  if constexpr (S == kRed) out[0] = p, out[1] = g, out[2] = dRB;
  if constexpr (S == kBlue) out[0] = dRB, out[1] = g, out[2] = p;
  if constexpr (S == kGreenH) out[0] = h, out[1] = p, out[2] = v;
  if constexpr (S == kGreenV) out[0] = v, out[1] = p, out[2] = h;
}

// r120 = the colour of each pixel's site: the sites at (even, even), (odd,
// even), (even, odd), (odd, odd) by the parity of the pixel's coordinates.
template <Site S0, Site S1, Site S2, Site S3>
inline void Compose(CMvCPUShaderExecutor& e, V p, V g, V dRB, V h, V v) {
  const float* c = e.registerPtr[kCoordReg];
  const V half = V::Set1(e.componentPtr[4 * kHalfReg][0]), quarter = V::Set1(e.componentPtr[4 * kQuarterReg][0]);
  const V px = V::Sub(Frac(V::Mul(V::Floor(V::Coords(c, 0)), half)), quarter);
  const V py = V::Sub(Frac(V::Mul(V::Floor(V::Coords(c, 1)), half)), quarter);
  V s0[3], s1[3], s2[3], s3[3], rgb[3];
  SiteColour<S0>(p, g, dRB, h, v, s0);
  SiteColour<S1>(p, g, dRB, h, v, s1);
  SiteColour<S2>(p, g, dRB, h, v, s2);
  SiteColour<S3>(p, g, dRB, h, v, s3);
  for (int k = 0; k < 3; ++k) rgb[k] = Sel(py, Sel(px, s0[k], s1[k]), Sel(px, s2[k], s3[k]));
  V::StoreRGBA(e.registerPtr[kResultReg], rgb[0], rgb[1], rgb[2], V::Set1(e.registerPtr[kOneReg][3]));
}

// Bilinear: green from the cross, the other colour at red and blue sites
// from the diagonals, red and blue at green sites from the row or column.
template <Site S0, Site S1, Site S2, Site S3, ShaderPassFn Table>
void LQKernel(CMvCPUShaderExecutor& e) {
  const float* t[3][3];
  if (e.opTable[kShaderOpFetchTexelClamped1] != e.opTable[kShaderOpFetchTexelRow1] || !RowTaps(e, t)) {
    Table(e);  // clamped fetches: the edges
    return;
  }
  const V half = V::Set1(e.componentPtr[4 * kHalfReg][0]), quarter = V::Set1(e.componentPtr[4 * kQuarterReg][0]);
  const V p = V::Load(t[1][1]);
  const V we = V::Add(V::Load(t[1][0]), V::Load(t[1][2]));
  const V sn = V::Add(V::Load(t[2][1]), V::Load(t[0][1]));
  const V h = V::Mul(we, half), v = V::Mul(sn, half);
  const V cross = V::Add(V::Mul(we, quarter), V::Mul(sn, quarter));
  V diag = V::Add(V::Load(t[2][0]), V::Load(t[0][0]));
  diag = V::Add(diag, V::Load(t[0][2]));
  diag = V::Add(diag, V::Load(t[2][2]));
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
