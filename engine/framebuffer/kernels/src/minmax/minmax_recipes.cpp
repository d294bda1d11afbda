/*
 * Builds the recipes that gather a row's minimum and maximum, and seeds the statistics they
 * update.
 */
#include "../common/recipe_common.h"
#include "tinctor/framebuffer/PixelKernels.h"
#include "tinctor/framebuffer/PixelRecipeBuilders.h"
#include "tinctor/framebuffer/SampleFormat.h"

namespace fastfb {

CMvOpRecipe* BuildMinMaxRecipe(u32 depth) {
  const CFeatures f;
  // Half floats need F16C, and there is no fallback kernel: without it the caller gets null.
  if (depth != kDepthFloat && !(depth == kDepthHalf && f.F16c())) return nullptr;
  CMvOpRecipe* r = NewRecipe();
  if (!r) return nullptr;
  r->SetCountMode(1);
  if (depth == kDepthFloat) {
    r->SetUnits(8, 8);
    r->SetKernel(f.Avx() ? MinMaxF32_AVX : MinMaxF32_SSE2);
  } else {
    r->SetKernel(MinMaxHalf_F16C);
  }
  return r;
}

void InitMinMaxRow(float statistics[80]) {
  for (u32 i = 0; i < 40; ++i) {
    // Minima start at the largest finite float and maxima at its negative, so ordinary samples
    // replace them.
    statistics[i] = 3.40282347e+38f;
    statistics[40 + i] = -3.40282347e+38f;
  }
}

}  // namespace fastfb
