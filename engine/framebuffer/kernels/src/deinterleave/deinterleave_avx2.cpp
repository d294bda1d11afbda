/*
 * Splits or extracts channels with the shared shuffle bodies, and extracts float channels with a
 * gather.
 */
#include "deinterleave_body.inc"
#include "tinctor/framebuffer/RecipeKernels.h"

namespace fastfb {
void Deinterleave4_AVX2(void* d, const void* s, u32 n, const SOpParameterBlock* p) { DeinterleaveShuffled<4>(d, s, n, p); }
void Deinterleave3_AVX2(void* d, const void* s, u32 n, const SOpParameterBlock* p) { DeinterleaveShuffled<3>(d, s, n, p); }
void ExtractChannel_AVX2(void* d, const void* s, u32 n, const SOpParameterBlock* p) { ExtractShuffled(d, s, n, p); }

// Lane k of eight float pixels a gather, by the index table of slots 0-1.
void ExtractChannelF32_AVX2(void* dst, const void* src, u32 count, const SOpParameterBlock* params) {
  // The 32-byte load runs from slot 0 into slot 1, so the two must be adjacent.
  const __m256i index = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(params->slot[0]));
  const u8* s = Bytes(src);
  u8* d = Bytes(dst);
  // A pass reads eight 16-byte pixels and writes eight floats. A count that is not a multiple of 8
  // still runs a whole last pass.
  for (u32 i = 0; i < count; i += 8, s += 128, d += 32)
    _mm256_storeu_ps(reinterpret_cast<float*>(d), _mm256_i32gather_ps(reinterpret_cast<const float*>(s), index, 4));
}
}  // namespace fastfb
