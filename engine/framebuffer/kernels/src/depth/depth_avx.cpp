// 256-bit float arithmetic with 128-bit integer steps, and the 128-bit
// conversions in AVX encoding.
#include "depth_sse.inc"
#include "depth_wide.inc"
#include "tinctor/framebuffer/RecipeKernels.h"

namespace fastfb {
// This and the next three convert between integer and float samples through the 256-bit bodies,
// handing on the parameter block.
void ConvertU8ToFloat_AVX(void* d, const void* s, u32 n, const SOpParameterBlock* p) { U8ToFloat256(d, s, n, p); }
void ConvertU16ToFloat_AVX(void* d, const void* s, u32 n, const SOpParameterBlock* p) { U16ToFloat256(d, s, n, p); }
void ConvertFloatToU8_AVX(void* d, const void* s, u32 n, const SOpParameterBlock* p) { FloatToU8_256(d, s, n, p); }
void ConvertFloatToU16_AVX(void* d, const void* s, u32 n, const SOpParameterBlock* p) { FloatToU16_256(d, s, n, p); }
// Integer to integer, so it takes the 128-bit body, as does the widening below.
void ConvertU8ToU16_AVX(void* d, const void* s, u32 n, const SOpParameterBlock* p) { U8ToU16_128(d, s, n, p); }
void WidenU16_AVX(void* d, const void* s, u32 n, const SOpParameterBlock* p) { Widen128(d, s, n, p); }
// Unlike the other conversions from float here, this one runs the 128-bit body.
void ConvertFloatToHalf_AVX(void* d, const void* s, u32 n, const SOpParameterBlock* p) { FloatToHalf128(d, s, n, p); }
}  // namespace fastfb
