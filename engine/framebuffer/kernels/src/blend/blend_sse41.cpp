/*
 * Forwards the parameterised 16-bit blend to the shared body.
 */
#include "blend_body.inc"
#include "tinctor/framebuffer/RecipeKernels.h"

namespace fastfb {
void BlendU16_SSE41(void* d, const void* s, u32 n, const SOpParameterBlock* p) { BlendU16(d, s, n, p); }
}  // namespace fastfb
