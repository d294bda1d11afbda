/*
 * Builds the recipes for copying, duplicating, filling and inverting rows. Each builder allocates
 * a recipe, writes its constants into the parameter slots its kernel will read, and selects the
 * kernel by current features; null means the allocation failed.
 */
#include "../common/recipe_common.h"
#include "tinctor/framebuffer/RecipeBuilders.h"
#include "tinctor/framebuffer/RecipeKernels.h"

namespace fastfb {

// The unaligned-destination form reads its source without alignment too,
// so it is safe whatever source it is given; the recipe then also says it
// takes an unaligned source.
CMvOpRecipe* BuildCopyRecipe(bool sourceAligned, bool destinationAligned, u32 tailBytes) {
  CMvOpRecipe* r = NewRecipe();
  if (!r) return nullptr;
  const CFeatures f;
  r->isCopy = 1;
  r->SetUnits(4, 4);
  r->SetFirstU32(0, tailBytes);
  // Destination alignment is tested first, because this kernel also copes with an unaligned source
  // and a tail.
  if (!destinationAligned) {
    r->SetKernel(CopyRowUnalignedDestination_SSE2);
    r->unalignedOutput = 1;
    r->unalignedInput = sourceAligned ? 0 : 1;
  } else if (!sourceAligned || tailBytes > 0) {
    // An aligned source with a tail comes here too, since the plain CopyRow kernels drop the
    // parameter block and could not learn the tail length.
    r->SetKernel(f.Avx2() ? CopyRowUnalignedSource_AVX2
                 : f.Sse3() ? CopyRowUnalignedSource_SSE3
                            : CopyRowUnalignedSource_SSE2);
    r->unalignedInput = 1;
  } else {
    r->SetKernel(f.Avx2() ? CopyRow_AVX2 : CopyRow_SSE2);
  }
  return r;
}

CMvOpRecipe* BuildDuplicateRecipe() {
  CMvOpRecipe* r = NewRecipe();
  if (!r) return nullptr;
  r->SetUnits(4, 4);
  r->SetKernel(CFeatures().Avx() ? DuplicateRow_AVX : DuplicateRow_SSE2);
  return r;
}

CMvOpRecipe* BuildFillRecipe(const u8 pattern[16], const u8 values[16]) {
  CMvOpRecipe* r = NewRecipe();
  if (!r) return nullptr;
  r->SetUnits(4, 4);
  r->SetBytes16(0, pattern);
  // With values, slot 0 is accompanied by a second vector and the masked kernel runs; a null
  // values pointer selects the plain fill, which is marked in place.
  if (values) {
    r->SetBytes16(1, values);
    r->SetKernel(CFeatures().Avx() ? MaskedSetRow_AVX : MaskedSetRow_SSE2);
  } else {
    r->inPlace = 1;
    r->SetKernel(CFeatures().Avx2() ? FillRow_AVX2 : FillRow_SSE2);
  }
  return r;
}

CMvOpRecipe* BuildInvertRecipe(u32 depth, const u8 mask[16]) {
  CMvOpRecipe* r = NewRecipe();
  if (!r) return nullptr;
  // These depths take the float kernel, which gets the mask, its complement and 1.0 in slots 0 to
  // 2.
  if (depth == 2 || depth == 3) {
    u8 keep[16];
    for (int i = 0; i < 16; ++i) keep[i] = u8(~mask[i]);
    r->SetBytes16(0, mask);
    r->SetBytes16(1, keep);
    r->BroadcastF32(2, 1.0f);
    r->SetUnits(8, 8);
    r->SetKernel(CFeatures().Avx() ? InvertFloatRow_AVX : InvertFloatRow_SSE2);
    return r;
  }
  u8 m[16];
  for (int i = 0; i < 16; ++i) m[i] = mask[i];
  if (depth >= 4 && depth <= 11) {
    // The largest sample value for the depth: 4 gives 0xFFFF, 6 gives 0x3FFF and 10 gives 0x3FF.
    // Mask bits above it are cleared so that they do not reach the kernel.
    const u16 max = u16(0xFFFFFu >> depth);
    for (int i = 0; i < 16; i += 2) {
      const u16 w = u16((mask[i] | (mask[i + 1] << 8)) & max);
      m[i] = u8(w);
      m[i + 1] = u8(w >> 8);
    }
  }
  r->SetBytes16(0, m);
  r->SetUnits(4, 4);
  r->SetKernel(CFeatures().Avx() ? InvertIntRow_AVX : InvertIntRow_SSE2);
  return r;
}

}  // namespace fastfb
