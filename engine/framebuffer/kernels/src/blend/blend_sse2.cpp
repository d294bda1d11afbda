/*
 * Forwards 8-bit, 16-bit and float rows to the shared blend bodies. Each sample type has an
 * averaging, a three-quarter and a parameterised form. The first two drop the parameter block, so
 * their weights cannot vary by recipe; the third hands the block on to its body.
 */
#include "blend_body.inc"
#include "tinctor/framebuffer/RecipeKernels.h"

namespace fastfb {
void AverageU8_SSE2(void* d, const void* s, u32 n, const SOpParameterBlock*) { AverageU8(d, s, n); }
void BlendU8ThreeQuarter_SSE2(void* d, const void* s, u32 n, const SOpParameterBlock*) { ThreeQuarterU8(d, s, n); }
void BlendU8_SSE2(void* d, const void* s, u32 n, const SOpParameterBlock* p) { BlendU8(d, s, n, p); }
void AverageU16_SSE2(void* d, const void* s, u32 n, const SOpParameterBlock*) { AverageU16(d, s, n); }
void BlendU16ThreeQuarter_SSE2(void* d, const void* s, u32 n, const SOpParameterBlock*) { ThreeQuarterU16(d, s, n); }
void BlendU16_SSE2(void* d, const void* s, u32 n, const SOpParameterBlock* p) { BlendU16(d, s, n, p); }
void AverageF32_SSE2(void* d, const void* s, u32 n, const SOpParameterBlock*) { AverageF32(d, s, n); }
void BlendF32ThreeQuarter_SSE2(void* d, const void* s, u32 n, const SOpParameterBlock*) { ThreeQuarterF32(d, s, n); }
void BlendF32_SSE2(void* d, const void* s, u32 n, const SOpParameterBlock* p) { BlendF32(d, s, n, p); }
}  // namespace fastfb
