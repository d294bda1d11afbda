/*
 * Builds the recipe that applies a 3x4 colour matrix, filling the parameter slots in the layout of
 * the kernel that the CPU features select. Planar data gets one coefficient per slot; packed data
 * gets one output lane's row per slot, permuted to the two channel orders. The result is null when
 * a packed order lacks four channels or no recipe can be made.
 */
#include "../common/recipe_common.h"
#include "../pixel/pixel_lanes.h"
#include "tinctor/framebuffer/PixelKernels.h"
#include "tinctor/framebuffer/PixelRecipeBuilders.h"

namespace fastfb {

CMvOpRecipe* BuildColorMatrixRecipe(const double matrix[3][4], u32 fromOrder, u32 toOrder, bool planar, bool twoOutputs) {
  u32 src[4], dst[4];
  // Planar calls skip the lane lookup, so src and dst stay unset and must not be read on that
  // path.
  if (!planar && (!ChannelLanes(fromOrder, src) || !ChannelLanes(toOrder, dst))) return nullptr;
  CMvOpRecipe* r = NewRecipe();
  if (!r) return nullptr;
  const CFeatures f;
  const CMvCPUInfo& cpu = CMvCPUInfo::GetInstance();
  r->SetUnits(8, 8);
  float m[3][4];
  for (u32 i = 0; i < 3; ++i)
    for (u32 k = 0; k < 4; ++k) m[i][k] = float(matrix[i][k]);
  if (planar) {
    r->planeArrays = 1;
    // Rows 1 and 2 fill slots 0-7 in both planar layouts; row 0 follows from slot 8.
    for (u32 k = 0; k < 4; ++k) {
      r->BroadcastF32(k, m[1][k]);
      r->BroadcastF32(4 + k, m[2][k]);
    }
    // The AVX, FMA3 and FMA4 kernels share this layout, with the first two coefficients of row 0
    // held twice: a, a, b, b, c, d. Change the slots and the kernel choice below together.
    if (f.Avx()) {
      r->BroadcastF32(8, m[0][0]);
      r->BroadcastF32(9, m[0][0]);
      r->BroadcastF32(10, m[0][1]);
      r->BroadcastF32(11, m[0][1]);
      r->BroadcastF32(12, m[0][2]);
      r->BroadcastF32(13, m[0][3]);
    } else {
      for (u32 k = 0; k < 4; ++k) r->BroadcastF32(8 + k, m[0][k]);
    }
    if (twoOutputs)
      r->SetKernel(f.Avx() && f.Fma4()  ? ApplyMatrixPlanar2_FMA4
                   : f.Avx() && f.Fma() ? ApplyMatrixPlanar2_FMA3
                   : f.Avx()            ? ApplyMatrixPlanar2_AVX
                                        : ApplyMatrixPlanar2_SSE2);
    else
      r->SetKernel(f.Avx() && f.Fma4()  ? ApplyMatrixPlanar3_FMA4
                   : f.Avx() && f.Fma() ? ApplyMatrixPlanar3_FMA3
                   : f.Avx()            ? ApplyMatrixPlanar3_AVX
                                        : ApplyMatrixPlanar3_SSE2);
    return r;
  }
  // M[output lane][input lane]; the destination alpha row stays zero.
  float M[4][4] = {};
  for (u32 i = 0; i < 3; ++i) {
    // With src = {2, 1, 0, 3} and dst = {0, 1, 2, 3}, m[0][0] lands in M[0][2].
    for (u32 k = 0; k < 3; ++k) M[dst[i]][src[k]] = m[i][k];
    // The additive term takes the source alpha column, the lane that mask clears and one sets to
    // 1.0.
    M[dst[i]][src[3]] = m[i][3];
  }
  u32 mask[4];
  float one[4];
  for (u32 l = 0; l < 4; ++l) {
    mask[l] = l == src[3] ? 0 : ~0u;
    one[l] = l == src[3] ? 1.0f : 0.0f;
  }
  auto row = [&](u32 slot, const void* v) { r->SetBytes16(slot, static_cast<const u8*>(v)); };
  const u32 alphaLanes[4] = {src[3], dst[3], 0, 0};
  row(9, alphaLanes);
  if (f.Sse41() && !f.Avx() && fromOrder < 7 && toOrder < 7 && !cpu.xopFma4OrRdrandWithoutAvx) {
    row(0, M[0]);
    row(1, M[1]);
    row(2, M[2]);
    r->BroadcastF32(3, 1.0f);
    r->SetKernel(ApplyMatrixPacked_SSE41);
  } else if (f.Avx()) {
    // The AVX layout holds rows 0-2 twice, in slots 0-5, and the alpha row once.
    for (u32 j = 0; j < 3; ++j) {
      row(2 * j, M[j]);
      row(2 * j + 1, M[j]);
    }
    row(6, M[3]);
    row(7, mask);
    row(8, one);
    r->SetKernel(ApplyMatrixPacked_AVX);
  } else {
    for (u32 j = 0; j < 4; ++j) row(j, M[j]);
    row(4, mask);
    row(5, one);
    r->SetKernel(f.Sse3() && !cpu.hasSsse3Only ? ApplyMatrixPacked_SSE3 : ApplyMatrixPacked_SSE2);
  }
  return r;
}

}  // namespace fastfb
