/*
 * Entry points for CPUs with both F16C and AVX2, converting between half and integer samples.
 * BuildConvertDepthRecipe tests F16C first, then AVX2, before choosing one of these.
 */
#include "depth_half.inc"
#include "tinctor/framebuffer/RecipeKernels.h"

namespace fastfb {
void ConvertHalfToU8_F16CAVX2(void* d, const void* s, u32 n, const SOpParameterBlock* p) { HalfToU8Hw(d, s, n, p); }
void ConvertHalfToU16_F16CAVX2(void* d, const void* s, u32 n, const SOpParameterBlock* p) { HalfToU16Hw(d, s, n, p); }
void ConvertU8ToHalf_F16CAVX2(void* d, const void* s, u32 n, const SOpParameterBlock* p) { U8ToHalfHw(d, s, n, p); }
void ConvertU16ToHalf_F16CAVX2(void* d, const void* s, u32 n, const SOpParameterBlock* p) { U16ToHalfHw(d, s, n, p); }
}  // namespace fastfb
