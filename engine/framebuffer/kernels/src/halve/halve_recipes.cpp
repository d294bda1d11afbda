/*
 * Builds the recipe that halves or doubles row width. BuildHalveDoubleRecipe turns depth and
 * layout into a row number, which HalveKernel or DoubleKernel combines with the CPU features to
 * choose a kernel. The row numbering is shared by all three functions, so changing it means
 * changing the table and the switch too.
 */
#include "../common/recipe_common.h"
#include "tinctor/framebuffer/PixelKernels.h"
#include "tinctor/framebuffer/PixelRecipeBuilders.h"
#include "tinctor/framebuffer/SampleFormat.h"

namespace fastfb {
namespace {

// Rows: 8-bit packed, 8-bit planar, 16-bit packed, 16-bit planar, float
// packed, float planar.
u32 Row(u32 depth, bool planar) {
  // A depth that is neither 8-bit nor float lands on the 16-bit rows, so half must be refused
  // before this call. 16-bit planar gives 2 + 1 = 3.
  const u32 base = depth == kDepth8 ? 0 : depth == kDepthFloat ? 4 : 2;
  return base + (planar ? 1 : 0);
}

// Rows 0 to 3 index the table, whose columns run XOP, AVX2, AVX, SSE2 in order of preference. Rows
// 4 and 5 are float and are chosen separately.
OpKernel HalveKernel(const CFeatures& f, u32 row) {
  static const OpKernel kWide[4][4] = {
      {HalveWidth8Packed_XOP, HalveWidth8Packed_AVX2, HalveWidth8Packed_AVX, HalveWidth8Packed_SSE2},
      {HalveWidth8Planar_XOP, HalveWidth8Planar_AVX2, HalveWidth8Planar_AVX, HalveWidth8Planar_SSE2},
      {HalveWidth16Packed_XOP, HalveWidth16Packed_AVX2, HalveWidth16Packed_AVX, HalveWidth16Packed_SSE2},
      {HalveWidth16Planar_XOP, HalveWidth16Planar_AVX2, HalveWidth16Planar_AVX, HalveWidth16Planar_SSE2},
  };
  if (row < 4) return kWide[row][f.Xop() ? 0 : f.Avx2() ? 1 : f.Avx() ? 2 : 3];
  if (row == 4) return f.Avx() ? HalveWidthFloatPacked_AVX : HalveWidthFloatPacked_SSE2;
  return f.Avx() ? HalveWidthFloatPlanar_AVX : f.Sse3() ? HalveWidthFloatPlanar_SSE3 : HalveWidthFloatPlanar_SSE2;
}

// The feature chains differ by row because the available variants do; the last name in a chain
// needs no test.
OpKernel DoubleKernel(const CFeatures& f, u32 row) {
  switch (row) {
    case 1:
      return f.Xop()    ? DoubleWidth8Planar_XOP
             : f.Avx2()  ? DoubleWidth8Planar_AVX2
             : f.Avx()   ? DoubleWidth8Planar_AVX
             : f.Ssse3() ? DoubleWidth8Planar_SSSE3
                         : DoubleWidth8Planar_SSE2;
    case 0:
      return f.Avx2()    ? DoubleWidth8Packed_AVX2
             : f.Avx()   ? DoubleWidth8Packed_AVX
             : f.Sse41() ? DoubleWidth8Packed_SSE41
                         : DoubleWidth8Packed_SSE2;
    case 3:
      return f.Xop()    ? DoubleWidth16Planar_XOP
             : f.Avx2()  ? DoubleWidth16Planar_AVX2
             : f.Avx()   ? DoubleWidth16Planar_AVX
             : f.Ssse3() ? DoubleWidth16Planar_SSSE3
                         : DoubleWidth16Planar_SSE2;
    case 2:
      return f.Avx2() ? DoubleWidth16Packed_AVX2 : f.Avx() ? DoubleWidth16Packed_AVX : DoubleWidth16Packed_SSE2;
    // FMA4 is tried before FMA3, so a CPU with both takes the FMA4 kernel.
    case 5:
      return f.Fma4()    ? DoubleWidthFloatPlanar_FMA4
             : f.Fma()   ? DoubleWidthFloatPlanar_FMA3
             : f.Avx()   ? DoubleWidthFloatPlanar_AVX
             : f.Sse41() ? DoubleWidthFloatPlanar_SSE41
                         : DoubleWidthFloatPlanar_SSE2;
    // Row 4, packed float, is the one value from Row that reaches this label.
    default:
      return f.Avx() ? DoubleWidthFloatPacked_AVX : DoubleWidthFloatPacked_SSE2;
  }
}

}  // namespace

CMvOpRecipe* BuildHalveDoubleRecipe(u32 depth, bool planar, bool doubling, u32 width) {
  // Half has no kernels here, and Row would treat it as 16-bit integers.
  if (!IsValidDepth(depth) || depth == kDepthHalf) return nullptr;
  CMvOpRecipe* r = NewRecipe();
  if (!r) return nullptr;
  const CFeatures f;
  const u32 row = Row(depth, planar);
  const bool isFloat = depth == kDepthFloat;
  r->SetCountMode(2);
  if (doubling) {
    // Output is twice the input. 8-bit and 16-bit samples share one pair of units, as the ratio is
    // the same.
    r->SetUnits(isFloat ? 4 : 2, isFloat ? 8 : 4);
    // Width matters just for doubling and must be at least 1, since the unsigned subtraction wraps
    // at 0.
    r->SetFirstU32(0, width - 1);
    r->SetKernel(DoubleKernel(f, row));
  } else {
    // The mirror of doubling: two units in for one out. No slot is filled.
    r->SetUnits(isFloat ? 8 : 4, isFloat ? 4 : 2);
    r->SetKernel(HalveKernel(f, row));
  }
  return r;
}

}  // namespace fastfb
