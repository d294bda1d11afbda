/*
 * Expands the alternating merge for each sample width, floats as u32. The element type fixes the
 * pattern, so the parameter block is ignored.
 */
#include "merge.inc"
#include "tinctor/framebuffer/PixelKernels.h"

namespace fastfb {
void MergeAlternateU8_SSE41(void* d, const void* s, u32 n, const SOpParameterBlock*) { MergeAlternateRow<u8>(d, s, n, 4); }
void MergeAlternateU16_SSE41(void* d, const void* s, u32 n, const SOpParameterBlock*) { MergeAlternateRow<u16>(d, s, n, 4); }
void MergeAlternateF32_SSE41(void* d, const void* s, u32 n, const SOpParameterBlock*) { MergeAlternateRow<u32>(d, s, n, 4); }
}  // namespace fastfb
