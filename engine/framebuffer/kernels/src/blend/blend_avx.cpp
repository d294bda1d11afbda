/*
 * Exports the AVX forms of the shared blend bodies: weighted blends for 8-bit, 16-bit and float
 * rows, and float blends of fixed ratio that ignore the parameter block.
 */
#include "blend_body.inc"
#include "tinctor/framebuffer/RecipeKernels.h"

namespace fastfb {
void BlendU8_AVX(void* d, const void* s, u32 n, const SOpParameterBlock* p) { BlendU8(d, s, n, p); }
void BlendU16_AVX(void* d, const void* s, u32 n, const SOpParameterBlock* p) { BlendU16(d, s, n, p); }
void AverageF32_AVX(void* d, const void* s, u32 n, const SOpParameterBlock*) { AverageF32(d, s, n); }
void BlendF32ThreeQuarter_AVX(void* d, const void* s, u32 n, const SOpParameterBlock*) { ThreeQuarterF32(d, s, n); }
void BlendF32_AVX(void* d, const void* s, u32 n, const SOpParameterBlock* p) { BlendF32(d, s, n, p); }
}  // namespace fastfb
