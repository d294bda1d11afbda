// Narrowing to 16 bits keeps the low word of each dword by a byte shuffle.
#include "depth_sse.inc"
#include "tinctor/framebuffer/RecipeKernels.h"

namespace fastfb {
void ConvertFloatToU16_SSSE3(void* d, const void* s, u32 n, const SOpParameterBlock* p) { FloatToU16_128(d, s, n, p); }
}  // namespace fastfb
