/*
 * SSE2 entry points for the depth conversions, forwarding to the 128-bit bodies of depth_sse.inc.
 * They end the selection chains in BuildConvertDepthRecipe, which tests no feature before falling
 * back to them.
 */
#include "depth_sse.inc"
#include "tinctor/framebuffer/RecipeKernels.h"

namespace fastfb {
void ConvertU8ToFloat_SSE2(void* d, const void* s, u32 n, const SOpParameterBlock* p) { U8ToFloat128(d, s, n, p); }
void ConvertU16ToFloat_SSE2(void* d, const void* s, u32 n, const SOpParameterBlock* p) { U16ToFloat128(d, s, n, p); }
void ConvertFloatToU8_SSE2(void* d, const void* s, u32 n, const SOpParameterBlock* p) { FloatToU8_128(d, s, n, p); }
void ConvertFloatToU16_SSE2(void* d, const void* s, u32 n, const SOpParameterBlock* p) { FloatToU16_128(d, s, n, p); }
// Also serves CPUs with AVX but not AVX2, since the recipe tests just AVX2 for this pair.
void ConvertU16ToU8_SSE2(void* d, const void* s, u32 n, const SOpParameterBlock* p) { U16ToU8_128(d, s, n, p); }
void ConvertU8ToU16_SSE2(void* d, const void* s, u32 n, const SOpParameterBlock* p) { U8ToU16_128(d, s, n, p); }
void WidenU16_SSE2(void* d, const void* s, u32 n, const SOpParameterBlock* p) { Widen128(d, s, n, p); }
void NarrowU16_SSE2(void* d, const void* s, u32 n, const SOpParameterBlock* p) { Narrow128(d, s, n, p); }
// The recipe fills no slots for this pair.
void ConvertFloatToHalf_SSE2(void* d, const void* s, u32 n, const SOpParameterBlock* p) { FloatToHalf128(d, s, n, p); }
}  // namespace fastfb
