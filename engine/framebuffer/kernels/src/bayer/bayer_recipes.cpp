/*
 * Builds the Bayer half-split recipe: it checks the depth, sets two source units to one
 * destination unit, and picks the kernel by sample size and the best of AVX2, AVX or SSE2.
 */
#include "../common/recipe_common.h"
#include "tinctor/framebuffer/PixelKernels.h"
#include "tinctor/framebuffer/PixelRecipeBuilders.h"
#include "tinctor/framebuffer/SampleFormat.h"

namespace fastfb {

// 16-bit mosaics narrow with signed saturation, so all 16 bits significant
// (code 4) are refused.
CMvOpRecipe* BuildBayerHalfSplitRecipe(u32 depth) {
  if (depth != kDepth8 && !(depth >= 5 && depth <= kDepthLast)) return nullptr;
  CMvOpRecipe* r = NewRecipe();
  if (!r) return nullptr;
  const CFeatures f;
  r->SetUnits(2, 1);
  r->planeArrays = 1;
  const bool is8 = depth == kDepth8;
  // The feature decides first, then 8-bit or 16-bit samples.
  r->SetKernel(f.Avx2()  ? (is8 ? BayerHalfSplitU8_AVX2 : BayerHalfSplitU16_AVX2)
               : f.Avx() ? (is8 ? BayerHalfSplitU8_AVX : BayerHalfSplitU16_AVX)
                         : (is8 ? BayerHalfSplitU8_SSE2 : BayerHalfSplitU16_SSE2));
  return r;
}

}  // namespace fastfb
