/*
 * Exports the six integer blends of the shared body under AVX2 names. The average and
 * three-quarter forms have their ratio built in and ignore the parameter block; the two weighted
 * forms are handed it.
 */
#include "blend_body.inc"
#include "tinctor/framebuffer/RecipeKernels.h"

namespace fastfb {
void AverageU8_AVX2(void* d, const void* s, u32 n, const SOpParameterBlock*) { AverageU8(d, s, n); }
void BlendU8ThreeQuarter_AVX2(void* d, const void* s, u32 n, const SOpParameterBlock*) { ThreeQuarterU8(d, s, n); }
void BlendU8_AVX2(void* d, const void* s, u32 n, const SOpParameterBlock* p) { BlendU8(d, s, n, p); }
void AverageU16_AVX2(void* d, const void* s, u32 n, const SOpParameterBlock*) { AverageU16(d, s, n); }
void BlendU16ThreeQuarter_AVX2(void* d, const void* s, u32 n, const SOpParameterBlock*) { ThreeQuarterU16(d, s, n); }
void BlendU16_AVX2(void* d, const void* s, u32 n, const SOpParameterBlock* p) { BlendU16(d, s, n, p); }
}  // namespace fastfb
