// Zero-extending moves, the unsigned dword pack and the byte blend.
#include "depth_sse.inc"
#include "tinctor/framebuffer/RecipeKernels.h"

namespace fastfb {
void ConvertU8ToFloat_SSE41(void* d, const void* s, u32 n, const SOpParameterBlock* p) { U8ToFloat128(d, s, n, p); }
void ConvertFloatToU16_SSE41(void* d, const void* s, u32 n, const SOpParameterBlock* p) { FloatToU16_128(d, s, n, p); }
// Same halves as the SSE2 form; no builder selects it.
void ConvertFloatToHalf_SSE41(void* d, const void* s, u32 n, const SOpParameterBlock* p) { FloatToHalf128(d, s, n, p); }
}  // namespace fastfb
