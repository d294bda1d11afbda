/*
 * Builds the recipe for three colour model conversions, selected by code, with the kernel variant
 * chosen from the CPU features.
 */
#include "../common/recipe_common.h"
#include "tinctor/framebuffer/PixelKernels.h"
#include "tinctor/framebuffer/PixelRecipeBuilders.h"

namespace fastfb {

CMvOpRecipe* BuildHueModelRecipe(u32 code) {
  // Codes 1, 7 and 11 are accepted; the final branch below relies on this, as it treats whatever
  // is not 1 or 7 as 11.
  if (code != 1 && code != 7 && code != 11) return nullptr;
  CMvOpRecipe* r = NewRecipe();
  if (!r) return nullptr;
  const CFeatures f;
  r->planeArrays = 1;
  if (code == 1) {
    // 8-bit input to float output, hence four times the size.
    r->SetUnits(2, 8);
    r->SetKernel(f.Avx() ? ConvertYccScaled8ToFloat_AVX : f.Sse41() ? ConvertYccScaled8ToFloat_SSE41 : ConvertYccScaled8ToFloat_SSE2);
    return r;
  }
  // Input and output take equal space here.
  r->SetUnits(8, 8);
  if (code == 7)
    r->SetKernel(f.Fma4()    ? RgbToHueLightSat_FMA4
                 : f.Fma()   ? RgbToHueLightSat_FMA3
                 : f.Avx()   ? RgbToHueLightSat_AVX
                 : f.Sse41() ? RgbToHueLightSat_SSE41
                             : RgbToHueLightSat_SSE2);
  else
    r->SetKernel(f.Fma4()    ? RgbToHueSat_FMA4
                 : f.Fma()   ? RgbToHueSat_FMA3
                 : f.Avx()   ? RgbToHueSat_AVX
                 : f.Sse41() ? RgbToHueSat_SSE41
                             : RgbToHueSat_SSE2);
  return r;
}

}  // namespace fastfb
