/*
 * Turns four low/high pairs into one 16-byte vector of low bounds in slot 0 and one of high bounds
 * in slot 1, laid out like the pixels in memory. The kernel is then picked by depth and processor
 * features.
 */
#include <algorithm>
#include <cstring>

#include "../common/recipe_common.h"
#include "../pixel/pixel_lanes.h"
#include "tinctor/framebuffer/PixelKernels.h"
#include "tinctor/framebuffer/PixelRecipeBuilders.h"

namespace fastfb {
namespace {

// The bound in [0, 1]; NaN gives 0.
float UnitBound(float b) { return b > 0.0f ? (b < 1.0f ? b : 1.0f) : 0.0f; }

}  // namespace

CMvOpRecipe* BuildClampRecipe(u32 depth, u32 order, float low0, float high0, float low1, float high1, float low2, float high2,
                              float low3, float high3) {
  if (!IsValidDepth(depth)) return nullptr;
  const CFeatures f;
  // Half samples have a single kernel, which needs F16C, so there is no fallback.
  if (depth == kDepthHalf && !f.F16c()) return nullptr;
  u32 lanes[4];
  if (!ChannelLanes(order, lanes)) return nullptr;
  CMvOpRecipe* r = NewRecipe();
  if (!r) return nullptr;
  const float lo[4] = {low0, low1, low2, low3}, hi[4] = {high0, high1, high2, high3};
  u8 slot[2][16] = {};
  for (u32 k = 0; k < 4; ++k) {
    // Bounds arrive by channel; lanes[k] is where channel k sits in the pixel.
    const u32 j = lanes[k];
    const float b[2] = {lo[k], hi[k]};
    for (u32 w = 0; w < 2; ++w) {
      if (depth == kDepthFloat || depth == kDepthHalf) {
        // Float and half bounds are stored as given, so they may lie outside [0, 1].
        std::memcpy(slot[w] + 4 * j, &b[w], 4);
      } else if (depth == kDepth8) {
        // The cast truncates: a bound of 0.5 gives 127.5 and is stored as 127. Four copies fill
        // the slot, one for each 4-byte pixel.
        for (u32 rep = 0; rep < 4; ++rep) slot[w][4 * rep + j] = u8(UnitBound(b[w]) * 255.0f);
      } else {
        const u16 v = u16(UnitBound(b[w]) * float(MaxSampleValue(depth)));
        for (u32 rep = 0; rep < 2; ++rep) std::memcpy(slot[w] + 8 * rep + 2 * j, &v, 2);
      }
    }
  }
  r->SetBytes16(0, slot[0]);
  r->SetBytes16(1, slot[1]);
  if (depth == kDepthFloat) {
    r->SetUnits(8, 8);
    r->SetKernel(f.Avx() ? ClampF32_AVX : ClampF32_SSE2);
  } else if (depth == kDepthHalf) {
    r->SetKernel(ClampHalf_F16C);
  } else if (depth == kDepth8) {
    r->SetKernel(f.Avx2() ? ClampU8_AVX2 : ClampU8_SSE2);
  } else {
    r->SetKernel(f.Avx2() ? ClampU16_AVX2 : f.Sse41() ? ClampU16_SSE41 : ClampU16_SSE2);
  }
  return r;
}

}  // namespace fastfb
