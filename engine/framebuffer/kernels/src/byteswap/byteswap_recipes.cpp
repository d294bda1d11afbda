/*
 * Builds the recipe that reverses the bytes of each 2-, 4- or 8-byte unit, by a mask in slot 0 or
 * by a fixed kernel.
 */
#include "../common/recipe_common.h"
#include "tinctor/framebuffer/RecipeBuilders.h"
#include "tinctor/framebuffer/RecipeKernels.h"

namespace fastfb {

CMvOpRecipe* BuildByteSwapRecipe(u32 swapKind) {
  static const u8 kMasks[3][16] = {
      {1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14},
      {3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12},
      {7, 6, 5, 4, 3, 2, 1, 0, 15, 14, 13, 12, 11, 10, 9, 8},
  };
  // Kinds 2, 4 and 5 pick rows 0, 1 and 2; others return null before anything is allocated.
  const int which = swapKind == 2 ? 0 : swapKind == 4 ? 1 : swapKind == 5 ? 2 : -1;
  if (which < 0) return nullptr;
  CMvOpRecipe* r = NewRecipe();
  if (!r) return nullptr;
  r->SetUnits(4, 4);
  if (ShuffleAvailable()) {
    r->SetBytes16(0, kMasks[which]);
    r->SetKernel(ChooseShuffleKernel());
  } else {
    // Must keep the order of kMasks, since both are indexed by which.
    static const OpKernel kPlain[3] = {SwapBytes16Units_SSE2, SwapBytes32Units_SSE2, SwapBytes64Units_SSE2};
    r->SetKernel(kPlain[which]);
  }
  return r;
}

}  // namespace fastfb
