/*
 * Builds the recipe that mixes two rows by a 16-bit weight. Depth decides the scale of the weight
 * in slot 0, then the weight and the CPU features decide the kernel.
 */
#include "../common/recipe_common.h"
#include "tinctor/framebuffer/RecipeBuilders.h"
#include "tinctor/framebuffer/RecipeKernels.h"
#include "tinctor/framebuffer/SampleFormat.h"

namespace fastfb {

// 32767 and 49151 stand for 0.5 and 0.75 and get the averaging kernels
// (fused for float with FMA4 or FMA, like every float weight there).
CMvOpRecipe* BuildTwoRowBlendRecipe(u32 depth, u16 weight) {
  if (!IsValidDepth(depth) || depth == kDepthHalf) return nullptr;
  CMvOpRecipe* r = NewRecipe();
  if (!r) return nullptr;
  const CFeatures f;
  const bool half = weight == 32767, threeQuarter = weight == 49151;
  if (depth == kDepthFloat) {
    r->SetUnits(8, 8);
    // The factor is 1 / 65535, so 65535 gives about 1.0. Computed that way 32767 would fall just
    // short of 0.5, hence the exact constants.
    r->BroadcastF32(0, half ? 0.5f : threeQuarter ? 0.75f : float(weight) * 1.5259022e-5f);
    if (f.Fma4())
      r->SetKernel(BlendF32_FMA4);
    else if (f.Fma())
      r->SetKernel(BlendF32_FMA3);
    else if (half)
      r->SetKernel(f.Avx() ? AverageF32_AVX : AverageF32_SSE2);
    else if (threeQuarter)
      r->SetKernel(f.Avx() ? BlendF32ThreeQuarter_AVX : BlendF32ThreeQuarter_SSE2);
    else
      r->SetKernel(f.Avx() ? BlendF32_AVX : BlendF32_SSE2);
    return r;
  }
  r->SetUnits(4, 4);
  if (depth == kDepth8) {
    // Only the high byte of the weight counts here: 16384 becomes 64, and weights below 256 become
    // 0.
    r->BroadcastU16(0, u16(weight >> 8));
    if (half)
      r->SetKernel(f.Avx2() ? AverageU8_AVX2 : AverageU8_SSE2);
    else if (threeQuarter)
      r->SetKernel(f.Avx2() ? BlendU8ThreeQuarter_AVX2 : BlendU8ThreeQuarter_SSE2);
    else
      r->SetKernel(f.Avx2() ? BlendU8_AVX2 : f.Xop() ? BlendU8_XOP : f.Avx() ? BlendU8_AVX : BlendU8_SSE2);
    return r;
  }
  r->BroadcastU32(0, weight);
  // XOP comes before AVX2 for the weighted form, the reverse of the 8-bit order.
  if (half)
    r->SetKernel(f.Avx2() ? AverageU16_AVX2 : AverageU16_SSE2);
  else if (threeQuarter)
    r->SetKernel(f.Avx2() ? BlendU16ThreeQuarter_AVX2 : BlendU16ThreeQuarter_SSE2);
  else
    r->SetKernel(f.Xop()     ? BlendU16_XOP
                 : f.Avx2()  ? BlendU16_AVX2
                 : f.Avx()   ? BlendU16_AVX
                 : f.Sse41() ? BlendU16_SSE41
                             : BlendU16_SSE2);
  return r;
}

}  // namespace fastfb
