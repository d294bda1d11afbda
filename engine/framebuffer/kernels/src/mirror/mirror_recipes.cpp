/*
 * Builds recipes that exchange two rows or reverse one row in place. Reversal is chosen by the
 * size of the unit that must stay whole: one sample in planar data, four in packed data.
 */
#include "../common/recipe_common.h"
#include "tinctor/framebuffer/PixelKernels.h"
#include "tinctor/framebuffer/PixelRecipeBuilders.h"
#include "tinctor/framebuffer/SampleFormat.h"

namespace fastfb {

CMvOpRecipe* BuildMirrorRecipe(u32 depth, bool planar, bool swapRows) {
  if (!IsValidDepth(depth)) return nullptr;
  CMvOpRecipe* r = NewRecipe();
  if (!r) return nullptr;
  const CFeatures f;
  if (swapRows) {
    r->SetKernel(f.Avx() ? SwapRows_AVX : SwapRows_SSE2);
    return r;
  }
  r->inPlace = 1;
  r->takesRowLength = 1;
  // A packed pixel of 2-byte samples gives 2 * 4 = 8, which selects the qword kernel.
  const u32 element = BytesPerSample(depth) * (planar ? 1 : 4);
  if (element == 16) r->SetUnits(8, 8);
  static const u8 kBytes[16] = {15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0};
  // Reverses the words but keeps the two bytes of each in order, hence 14, 15 and not 15, 14.
  static const u8 kWords[16] = {14, 15, 12, 13, 10, 11, 8, 9, 6, 7, 4, 5, 2, 3, 0, 1};
  switch (element) {
    case 1:
    case 2:
      if (f.Ssse3()) {
        r->SetBytes16(0, element == 1 ? kBytes : kWords);
        r->SetKernel(MirrorUnits_SSSE3);
      } else {
        r->SetKernel(element == 1 ? MirrorBytes_SSE2 : MirrorWords_SSE2);
      }
      break;
    case 4:
      r->SetKernel(MirrorDwords_SSE2);
      break;
    case 8:
      r->SetKernel(MirrorQwords_SSE2);
      break;
    default:
      r->SetKernel(MirrorUnits16_SSE2);
  }
  return r;
}

}  // namespace fastfb
