#include "../common/recipe_common.h"
#include "tinctor/framebuffer/RecipeBuilders.h"
#include "tinctor/framebuffer/RecipeKernels.h"
#include "tinctor/framebuffer/SampleFormat.h"

namespace fastfb {

namespace {
inline void SwizzleMask(u32 order, u32 bytesPerSample, u8 mask[16]) {
  u32 t[4];
  GetOrderLanes(order, t);
  const u32 pixel = 4 * bytesPerSample;
  for (u32 p = 0; p < 16; p += pixel)
    for (u32 j = 0; j < 4; ++j)
      for (u32 b = 0; b < bytesPerSample; ++b) mask[p + j * bytesPerSample + b] = u8(p + t[j] * bytesPerSample + b);
}

}  // namespace

// Codes outside 2..24 name no permutation of four lanes (the identity, the
// shorter orders, or nothing) and are refused for every depth.
CMvOpRecipe* BuildSwizzleRecipe(u32 order, u32 depth) {
  if (order < 2 || order > 24 || !IsValidDepth(depth)) return nullptr;
  CMvOpRecipe* r = NewRecipe();
  if (!r) return nullptr;
  const u32 bytes = BytesPerSample(depth);
  if (bytes == 4) {
    r->SetUnits(8, 8);
    r->SetKernel(kSwizzleFloat_SSE2[order - 2]);
    return r;
  }
  r->SetUnits(4, 4);
  if (ShuffleAvailable()) {
    u8 mask[16];
    SwizzleMask(order, bytes, mask);
    r->SetBytes16(0, mask);
    r->SetKernel(ChooseShuffleKernel());
    return r;
  }
  u32 t[4];
  GetOrderLanes(order, t);
  if (bytes == 1) {
    for (u32 k = 0; k < 4; ++k) {
      r->BroadcastU32(k, 0xFFu << (8 * k));
      u32 j = 0;
      while (t[j] != k) ++j;
      r->SetFirstU64(4 + k, j > k ? 8 * (j - k) : 0);
      r->SetFirstU64(8 + k, j < k ? 8 * (k - j) : 0);
    }
    r->SetKernel(SwizzleBytesByShifts_SSE2);
  } else {
    for (u32 j = 0; j < 4; ++j) r->SetFirstU32(j, 2 * t[j]);
    r->SetKernel(SwizzleWords_SSE2);
  }
  return r;
}

}  // namespace fastfb
