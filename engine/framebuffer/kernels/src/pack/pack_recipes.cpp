/*
 * Builds the export packing recipe: kind picks the output layout, CPU features pick the kernel.
 * Kinds 3 and 4 use depth just for the validity check, while kind 1 drops each pixel's fourth
 * sample and depends on it.
 */
#include "../common/recipe_common.h"
#include "tinctor/framebuffer/RecipeBuilders.h"
#include "tinctor/framebuffer/RecipeKernels.h"
#include "tinctor/framebuffer/SampleFormat.h"

namespace fastfb {
namespace {

constexpr u8 Z = 0x80;
// Row k squeezes vector k to its 12 kept bytes and rotates them so that four vectors join into
// three. Row 0 leaves bytes 12-15 zero, just where row 1 puts its first four. Z has the high bit
// set, which makes the shuffle write zero.
const u8 kDrop16[4][16] = {
    {0, 1, 2, 3, 4, 5, 8, 9, 10, 11, 12, 13, Z, Z, Z, Z},
    {4, 5, 8, 9, 10, 11, 12, 13, Z, Z, Z, Z, 0, 1, 2, 3},
    {10, 11, 12, 13, Z, Z, Z, Z, 0, 1, 2, 3, 4, 5, 8, 9},
    {Z, Z, Z, Z, 0, 1, 2, 3, 4, 5, 8, 9, 10, 11, 12, 13}};
const u8 kDrop8[4][16] = {
    {0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, Z, Z, Z, Z},
    {5, 6, 8, 9, 10, 12, 13, 14, Z, Z, Z, Z, 0, 1, 2, 4},
    {10, 12, 13, 14, Z, Z, Z, Z, 0, 1, 2, 4, 5, 6, 8, 9},
    {Z, Z, Z, Z, 0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14}};

}  // namespace

CMvOpRecipe* BuildExportPackRecipe(u32 kind, u32 depth) {
  if ((kind != 1 && kind != 3 && kind != 4) || !IsValidDepth(depth)) return nullptr;
  CMvOpRecipe* r = NewRecipe();
  if (!r) return nullptr;
  const CFeatures f;
  if (kind == 3) {
    r->SetUnits(4, 2);
    r->SetKernel(f.Avx() ? PackRgb10Word_AVX : PackRgb10Word_SSE2);
  } else if (kind == 4) {
    r->SetUnits(6, 4);
    r->SetKernel(f.Avx() ? PackTriple10Msb_AVX : f.Ssse3() ? PackTriple10Msb_SSSE3 : PackTriple10Msb_SSE2);
  } else if (depth == kDepthFloat) {
    r->SetUnits(4, 3);
    r->SetKernel(f.Sse41() ? DropFourthF32_SSE41 : DropFourthF32_SSE2);
  } else {
    r->SetUnits(4, 3);
    // Half floats share the 16-bit tables, since samples are moved and not computed.
    const bool eight = depth == kDepth8;
    if (f.Ssse3()) {
      for (u32 k = 0; k < 4; ++k) r->SetBytes16(k, eight ? kDrop8[k] : kDrop16[k]);
      r->SetKernel(f.Sse41() ? DropFourth_SSE41 : DropFourth_SSSE3);
    } else {
      r->SetKernel(eight ? DropFourthU8_SSE2 : DropFourthU16_SSE2);
    }
  }
  return r;
}

}  // namespace fastfb
