/*
 * Chooses kernel and constants for filling in chroma between pixels that carry it: float depth in
 * both directions, 16-bit integers horizontally.
 */
#include "../common/recipe_common.h"
#include "tinctor/framebuffer/PixelKernels.h"
#include "tinctor/framebuffer/PixelRecipeBuilders.h"
#include "tinctor/framebuffer/SampleFormat.h"

namespace fastfb {

CMvOpRecipe* BuildChromaInterpolationRecipe(u32 depth, bool horizontal) {
  const bool isFloat = depth == kDepthFloat, is16 = IsIntegerDepth16(depth);
  // Vertical integer interpolation has no kernel here, so it is refused before allocation.
  if (!(isFloat || (is16 && horizontal))) return nullptr;
  CMvOpRecipe* r = NewRecipe();
  if (!r) return nullptr;
  const CFeatures f;
  if (is16) {
    const u16 mask[8] = {0, 0, 0, 0, 0, 0xFFFF, 0xFFFF, 0};
    r->SetBytes16(0, reinterpret_cast<const u8*>(mask));
    r->SetKernel(InterpolateChroma422U16_SSE2);
    return r;
  }
  const float factors[4] = {0.0f, 0.5f, 0.5f, 0.0f};
  r->SetBytes16(0, reinterpret_cast<const u8*>(factors));
  r->SetUnits(8, 8);
  if (horizontal) {
    // The horizontal float kernel ignores its source pointer and works on dst alone, so the row
    // must already be there.
    r->inPlace = 1;
    r->SetKernel(InterpolateChroma422F32_SSE2);
  } else {
    r->SetKernel(f.Fma4()  ? InterpolateChroma420F32_FMA4
                 : f.Fma() ? InterpolateChroma420F32_FMA3
                 : f.Avx() ? InterpolateChroma420F32_AVX
                           : InterpolateChroma420F32_SSE2);
  }
  return r;
}

}  // namespace fastfb
