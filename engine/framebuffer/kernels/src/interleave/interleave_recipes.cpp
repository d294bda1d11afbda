/*
 * Builds the recipe that merges four planes into packed pixels, choosing the kernel by sample size
 * alone, so half shares the 16-bit one.
 */
#include "../common/recipe_common.h"
#include "tinctor/framebuffer/RecipeBuilders.h"
#include "tinctor/framebuffer/RecipeKernels.h"
#include "tinctor/framebuffer/SampleFormat.h"

namespace fastfb {

CMvOpRecipe* BuildInterleaveRecipe(u32 depth, bool fixedFourth) {
  if (!IsValidDepth(depth)) return nullptr;
  CMvOpRecipe* r = NewRecipe();
  if (!r) return nullptr;
  // Byte step of the fourth plane: 16 keeps pace with the others, 0 rereads one 16-byte unit.
  r->SetFirstU32(0, fixedFourth ? 0 : 16);
  switch (BytesPerSample(depth)) {
    case 1:
      r->SetUnits(1, 4);
      r->SetKernel(InterleavePlanes8_SSE2);
      break;
    case 2:
      r->SetUnits(1, 4);
      r->SetKernel(InterleavePlanes16_SSE2);
      break;
    default:
      r->SetUnits(2, 8);
      r->SetKernel(InterleavePlanes32_SSE2);
      break;
  }
  return r;
}

}  // namespace fastfb
