/*
 * Builds the alternating merge recipe: two complementary masks chosen by sample depth, then a
 * kernel chosen by CPU feature. Half and invalid depths give null.
 */
#include "../common/recipe_common.h"
#include "tinctor/framebuffer/PixelKernels.h"
#include "tinctor/framebuffer/PixelRecipeBuilders.h"
#include "tinctor/framebuffer/SampleFormat.h"

namespace fastfb {

CMvOpRecipe* BuildMergeAlternateRecipe(u32 depth) {
  if (!IsValidDepth(depth) || depth == kDepthHalf) return nullptr;
  CMvOpRecipe* r = NewRecipe();
  if (!r) return nullptr;
  const CFeatures f;
  const bool isFloat = depth == kDepthFloat, is8 = depth == kDepth8;
  // Each mask pair covers two neighbouring samples: 0x00FF keeps the lower byte of a 16-bit lane
  // and 0xFF00 the upper. The slots are filled even for kernels that ignore them.
  if (is8) {
    r->BroadcastU16(0, 0x00FF);
    r->BroadcastU16(1, 0xFF00);
  } else if (isFloat) {
    r->BroadcastU64(0, 0x00000000FFFFFFFFull);
    r->BroadcastU64(1, 0xFFFFFFFF00000000ull);
  } else {
    r->BroadcastU32(0, 0x0000FFFF);
    r->BroadcastU32(1, 0xFFFF0000);
  }
  if (isFloat) r->SetUnits(8, 8);
  if (f.Avx())
    r->SetKernel(isFloat ? MergeAlternateF32_AVX : MergeMasked_AVX);
  else if (f.Sse41())
    r->SetKernel(is8 ? MergeAlternateU8_SSE41 : isFloat ? MergeAlternateF32_SSE41 : MergeAlternateU16_SSE41);
  else
    r->SetKernel(MergeMasked_SSE2);
  return r;
}

}  // namespace fastfb
