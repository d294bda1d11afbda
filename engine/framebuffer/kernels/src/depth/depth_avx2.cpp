/*
 * AVX2 entry points for the integer and float depth conversions, each forwarding its arguments
 * unchanged to a 256-bit body from depth_wide.inc. BuildConvertDepthRecipe picks them first when
 * AVX2 is reported and fills the slots behind p beforehand.
 */
#include "depth_wide.inc"
#include "tinctor/framebuffer/RecipeKernels.h"

namespace fastfb {
void ConvertU8ToFloat_AVX2(void* d, const void* s, u32 n, const SOpParameterBlock* p) { U8ToFloat256(d, s, n, p); }
void ConvertU16ToFloat_AVX2(void* d, const void* s, u32 n, const SOpParameterBlock* p) { U16ToFloat256(d, s, n, p); }
void ConvertFloatToU8_AVX2(void* d, const void* s, u32 n, const SOpParameterBlock* p) { FloatToU8_256(d, s, n, p); }
void ConvertFloatToU16_AVX2(void* d, const void* s, u32 n, const SOpParameterBlock* p) { FloatToU16_256(d, s, n, p); }
void ConvertU16ToU8_AVX2(void* d, const void* s, u32 n, const SOpParameterBlock* p) { U16ToU8_256(d, s, n, p); }
void ConvertU8ToU16_AVX2(void* d, const void* s, u32 n, const SOpParameterBlock* p) { U8ToU16_256(d, s, n, p); }
// Reads the slots SetWidening writes: fill bits, shift, and the constant 1.
void WidenU16_AVX2(void* d, const void* s, u32 n, const SOpParameterBlock* p) { Widen256(d, s, n, p); }
void NarrowU16_AVX2(void* d, const void* s, u32 n, const SOpParameterBlock* p) { Narrow256(d, s, n, p); }
}  // namespace fastfb
