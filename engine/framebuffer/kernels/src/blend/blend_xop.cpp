/*
 * Forwards the parameterised 8-bit and 16-bit blends, parameter block included, to the shared
 * bodies.
 */
#include "blend_body.inc"
#include "tinctor/framebuffer/RecipeKernels.h"

namespace fastfb {
void BlendU8_XOP(void* d, const void* s, u32 n, const SOpParameterBlock* p) { BlendU8(d, s, n, p); }
void BlendU16_XOP(void* d, const void* s, u32 n, const SOpParameterBlock* p) { BlendU16(d, s, n, p); }
}  // namespace fastfb
