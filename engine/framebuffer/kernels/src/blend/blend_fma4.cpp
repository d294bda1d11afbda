/*
 * Exports the fused float blend under its FMA4 name.
 */
#include "blend_body.inc"
#include "tinctor/framebuffer/RecipeKernels.h"

namespace fastfb {
void BlendF32_FMA4(void* d, const void* s, u32 n, const SOpParameterBlock* p) { BlendF32Fused(d, s, n, p); }
}  // namespace fastfb
