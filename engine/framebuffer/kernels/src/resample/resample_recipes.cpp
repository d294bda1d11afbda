#include <algorithm>
#include <cstring>

#include "../common/recipe_common.h"
#include "tinctor/framebuffer/PixelKernels.h"
#include "tinctor/framebuffer/PixelRecipeBuilders.h"
#include "tinctor/framebuffer/SampleFormat.h"

namespace fastfb {
namespace {

void SetLanes(CMvOpRecipe* r, u32 slot, const u32 v[4]) { r->SetBytes16(slot, reinterpret_cast<const u8*>(v)); }
void SetLanesF(CMvOpRecipe* r, u32 slot, const float v[4]) { r->SetBytes16(slot, reinterpret_cast<const u8*>(v)); }

void FillNearest(CMvOpRecipe* r, u32 start, u32 step, u32 limit, bool biased) {
  r->BroadcastU32(0, 8 * step);
  r->BroadcastU32(1, biased ? limit + 0x80000000u : limit);
  const u32 p0 = std::min(start, limit);
  u32 lo[4], hi[4];
  for (u32 k = 0; k < 4; ++k) {
    lo[k] = p0 + k * step;
    hi[k] = p0 + (k + 4) * step;
  }
  SetLanes(r, 2, lo);
  SetLanes(r, 3, hi);
}

void FillLinearInt(CMvOpRecipe* r, u32 start, u32 step, u32 limit, bool eight, bool biased) {
  const u32 p0 = std::min(start, limit);
  u32 p[8], c[8];
  for (u32 k = 0; k < 8; ++k) {
    p[k] = p0 + k * step;
    c[k] = std::min(p[k], limit);
  }
  if (eight) {
    r->BroadcastU32(0, 8 * step);
    r->BroadcastU32(1, 8 * step);
    r->BroadcastU32(2, limit);
    r->BroadcastU32(3, limit);
    const u32 pe[4] = {p[0], p[2], p[4], p[6]}, po[4] = {p[1], p[3], p[5], p[7]};
    const u32 ce[4] = {c[0], c[2], c[4], c[6]}, co[4] = {c[1], c[3], c[5], c[7]};
    SetLanes(r, 4, pe);
    SetLanes(r, 5, po);
    SetLanes(r, 6, ce);
    SetLanes(r, 7, co);
    return;
  }
  const u32 bias = biased ? 0x80000000u : 0u;
  r->BroadcastU32(0, 4 * step);
  r->BroadcastU32(1, limit + bias);
  u32 pb[4], cb[4];
  for (u32 k = 0; k < 4; ++k) {
    pb[k] = p[k] + bias;
    cb[k] = c[k] + bias;
  }
  SetLanes(r, 2, pb);
  SetLanes(r, 3, cb);
}

void FillLinearFloat(CMvOpRecipe* r, u32 start, u32 step, u32 limit, bool eight) {
  const float p0 = float(double(std::min(start, limit)) / 4096.0);
  const float s = float(double(step) / 4096.0), l = float(double(limit) / 4096.0);
  float p[8], c[8];
  p[0] = p0;
  for (u32 k = 1; k < 8; ++k) p[k] = p[k - 1] + s;
  for (u32 k = 0; k < 8; ++k) c[k] = p[k] < l ? p[k] : l;
  if (eight) {
    r->BroadcastF32(0, 8 * s);
    r->BroadcastF32(1, 8 * s);
    r->BroadcastF32(2, l);
    r->BroadcastF32(3, l);
    const float pe[4] = {p[0], p[2], p[4], p[6]}, po[4] = {p[1], p[3], p[5], p[7]};
    const float ce[4] = {c[0], c[2], c[4], c[6]}, co[4] = {c[1], c[3], c[5], c[7]};
    SetLanesF(r, 4, pe);
    SetLanesF(r, 5, po);
    SetLanesF(r, 6, ce);
    SetLanesF(r, 7, co);
    return;
  }
  r->BroadcastF32(0, 4 * s);
  r->BroadcastF32(1, l);
  SetLanesF(r, 2, p);
  SetLanesF(r, 3, c);
}

OpKernel NearestKernel(const CFeatures& f, u32 elementBytes) {
  static const OpKernel kTable[5][4] = {
      {ResampleNearest8Planar_AVX2, ResampleNearest8Planar_AVX, ResampleNearest8Planar_SSE41, ResampleNearest8Planar_SSE2},
      {ResampleNearest8Packed_AVX2, ResampleNearest8Packed_AVX, ResampleNearest8Packed_SSE41, ResampleNearest8Packed_SSE2},
      {ResampleNearest16Planar_AVX2, ResampleNearest16Planar_AVX, ResampleNearest16Planar_SSE41,
       ResampleNearest16Planar_SSE2},
      {ResampleNearest16Packed_AVX2, ResampleNearest16Packed_AVX, ResampleNearest16Packed_SSE41,
       ResampleNearest16Packed_SSE2},
      {ResampleNearestFloat_AVX2, ResampleNearestFloat_AVX, ResampleNearestFloat_SSE41, ResampleNearestFloat_SSE2},
  };
  const u32 row = elementBytes == 1 ? 0 : elementBytes == 4 ? 1 : elementBytes == 2 ? 2 : elementBytes == 8 ? 3 : 4;
  const u32 col = f.Avx2() ? 0 : f.Avx() ? 1 : f.Sse41() ? 2 : 3;
  return kTable[row][col];
}

}  // namespace

CMvOpRecipe* BuildHorizontalResampleRecipe(u32 depth, bool planar, u32 filter, u32 start, u32 step, u32 limit,
                                           bool notLastRow) {
  if (!IsValidDepth(depth)) return nullptr;
  CMvOpRecipe* r = NewRecipe();
  if (!r) return nullptr;
  if (planar && depth == kDepthFloat) {
    delete r;
    return nullptr;
  }
  const CFeatures f;
  const bool linear = filter == 4 || filter == 5;
  r->SetCountMode(2);
  if (depth == kDepthFloat) r->SetUnits(8, 8);
  if (!linear) {
    const u32 elementBytes = BytesPerSample(depth) * (planar ? 1 : 4);
    r->SetKernel(NearestKernel(f, elementBytes));
    FillNearest(r, start, step, limit, !f.Avx2() && !f.Avx() && !f.Sse41());
    return r;
  }
  if (depth == kDepthHalf) {
    delete r;
    return nullptr;
  }
  if (depth == kDepthFloat) {
    const bool eight = f.Avx();
    // The 256-bit form fuses its multiply-adds: it needs "FMA" beside "AVX2".
    r->SetKernel(f.Avx2() && f.Fma()    ? ResampleLinearFloat_AVX2
                 : f.Avx() && f.Fma4() ? ResampleLinearFloat_FMA4
                 : f.Avx()             ? ResampleLinearFloat_AVX
                 : f.Sse41()           ? ResampleLinearFloat_SSE41
                                       : ResampleLinearFloat_SSE2);
    FillLinearFloat(r, start, step, limit, eight);
    return r;
  }
  const bool eight8 = depth == kDepth8;
  OpKernel k;
  bool biased = false, eight = false;
  if (!planar) {
    if (f.Avx2()) k = eight8 ? ResampleLinear8Packed_AVX2 : ResampleLinear16Packed_AVX2, eight = true;
    else if (f.Avx()) k = eight8 ? ResampleLinear8Packed_AVX : ResampleLinear16Packed_AVX;
    else if (f.Sse41()) k = eight8 ? ResampleLinear8Packed_SSE41 : ResampleLinear16Packed_SSE41;
    else if (f.Ssse3()) k = eight8 ? ResampleLinear8Packed_SSSE3 : ResampleLinear16Packed_SSSE3, biased = true;
    else k = eight8 ? ResampleLinear8Packed_SSE2 : ResampleLinear16Packed_SSE2, biased = true;
  } else {
    if (f.Avx2() && (notLastRow || !eight8)) k = eight8 ? ResampleLinear8Planar_AVX2 : ResampleLinear16Planar_AVX2, eight = true;
    else if (f.Avx()) k = eight8 ? ResampleLinear8Planar_AVX : ResampleLinear16Planar_AVX;
    else if (f.Sse41()) k = eight8 ? ResampleLinear8Planar_SSE41 : ResampleLinear16Planar_SSE41;
    else k = eight8 ? ResampleLinear8Planar_SSE2 : ResampleLinear16Planar_SSE2, biased = true;
  }
  r->SetKernel(k);
  FillLinearInt(r, start, step, limit, eight, biased);
  return r;
}

}  // namespace fastfb
