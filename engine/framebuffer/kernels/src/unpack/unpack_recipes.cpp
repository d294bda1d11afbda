/*
 * Chooses the unpack kernel for an import kind and the running CPU, and binds it to a new recipe.
 * Features are tested from the newest instruction set down, with SSE2 as the fallback for recipe
 * kernels. Kinds outside 8..38 and a failed NewRecipe give null.
 */
#include "../common/recipe_common.h"
#include "tinctor/framebuffer/RecipeBuilders.h"
#include "tinctor/framebuffer/RecipeKernels.h"

namespace fastfb {

OpKernel ChooseDecompandKernel() {
  const CFeatures f;
  return f.Avx2() ? DecompandU12_AVX2 : f.Avx() ? DecompandU12_AVX : f.Ssse3() ? DecompandU12_SSSE3 : DecompandU12_SSE2;
}

// Has no SSE2 fallback: without AVX and SSSE3 the result is null, and the caller must have another
// path.
V210PixelsFn ChooseV210PixelKernel(bool streaming) {
  const CFeatures f;
  return f.Avx() ? V210PixelKernel_AVX(streaming) : f.Ssse3() ? V210PixelKernel_SSSE3(streaming) : nullptr;
}

CMvOpRecipe* BuildImportUnpackRecipe(u32 kind) {
  if (kind < 8 || kind > 38) return nullptr;
  CMvOpRecipe* r = NewRecipe();
  if (!r) return nullptr;
  const CFeatures f;
  if (kind == 8) {
    // Puts 1 into all eight words of slot 0; the subtraction is the one kernel family here that is
    // handed its parameter block.
    r->BroadcastU16(0, 1);
    r->SetUnits(4, 4);
    r->SetKernel(f.Avx2() ? SubtractU16Saturated_AVX2 : SubtractU16Saturated_SSE2);
  } else if (kind == 9) {
    r->SetUnits(8, 9);
    r->SetKernel(Unpack12In9Slots_SSE2);
  } else if (kind == 10) {
    // Units are 16 bytes in and out. Three units hold 48 * 8 / 12 = 32 samples, which fill four
    // units as 16-bit words.
    r->SetUnits(3, 4);
    r->SetKernel(f.Ssse3() ? Unpack12Le_SSSE3 : Unpack12Le_SSE2);
  } else if (kind == 11 || kind == 37) {
    r->SetUnits(3, 4);
    r->SetKernel(f.Avx2() ? Unpack12Be_AVX2 : f.Avx() ? Unpack12Be_AVX : f.Ssse3() ? Unpack12Be_SSSE3 : Unpack12Be_SSE2);
  } else if (kind == 12) {
    r->SetUnits(7, 8);
    r->SetKernel(f.Avx() ? Unpack14Be_AVX : f.Sse41() ? Unpack14Be_SSE41 : f.Ssse3() ? Unpack14Be_SSSE3 : Unpack14Be_SSE2);
  } else if (kind == 13) {
    r->SetUnits(5, 8);
    r->SetKernel(f.Avx() ? Unpack10Le_AVX : Unpack10Le_SSE2);
  } else if (kind <= 26 && kind != 27) {
    // Kinds 14..26 arrive here, since the branches above took 8..13.
    r->SetUnits(5, 8);
    r->SetKernel(f.Avx() ? Unpack10Be_AVX : f.Ssse3() ? Unpack10Be_SSSE3 : Unpack10Be_SSE2);
  } else if (kind == 28 || kind == 32 || kind == 35) {
    r->SetUnits(4, 6);
    r->SetKernel(f.Avx() ? UnpackTriple10Msb_AVX : UnpackTriple10Msb_SSE2);
  } else if (kind == 36) {
    r->SetUnits(4, 6);
    r->SetKernel(f.Avx() ? UnpackTriple10LsbPadded_AVX : UnpackTriple10LsbPadded_SSE2);
  } else if (kind == 27 || kind == 33 || kind == 34) {
    r->SetUnits(4, 6);
    r->SetKernel(f.Avx() ? UnpackTriple10Lsb_AVX : UnpackTriple10Lsb_SSE2);
  } else if (kind >= 29 && kind <= 31) {
    r->SetUnits(2, 4);
    r->SetKernel(f.Avx() ? UnpackRgb10Word_AVX : UnpackRgb10Word_SSE2);
  } else {  // 38
    r->SetUnits(4, 4);
    r->SetKernel(ChooseDecompandKernel());
  }
  return r;
}

}  // namespace fastfb
